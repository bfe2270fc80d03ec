#!/usr/bin/env python3
"""Walks the #include lines of the program, its hosts and its tests against the layer table.

Usage: check_layers.py ROOT LAYER [LAYER ...]
The layers are given bottom first, as the build declares them; an entry "name:below1,below2" names a
layer that sees only the layers listed (the hardware model sees only the virtual PC). A file in
src/<layer>/ may include its own layer and the layers below it; a test in tests/<layer>/ likewise, and
test support in tests/support/<layer>/ (tests/support/ itself counts as the bottom layer). Any other
include of a project folder is a violation. The fuzz targets in fuzz/ count as tests of the host. Prints each violation and exits 1 when there is one.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    root, entries = sys.argv[1], sys.argv[2:]
    order, sees = [], {}
    for e in entries:
        name, _, listed = e.partition(':')
        if listed:
            sees[name] = set(listed.split(','))
        else:
            sees[name] = set(order)
            order.append(name)
    for name in sees:
        sees[name].add(name)
    layers = set(sees)
    bottom = entries[0].partition(':')[0]

    def allowed(layer, target, test):
        # Tests may plug the hardware model into the port bus, and their support reads and writes golden
        # pictures with the host's PNG codec.
        if test and target == 'sim':
            return True
        return target in sees[layer]

    violations = []
    # Library headers the code includes with a folder in quotes are not the project's.
    external = {'gtest', 'gmock', 'benchmark', 'SDL2'}

    def walk(folder, layer_of, test=False):
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for f in sorted(files):
                if not f.endswith(('.h', '.cpp')):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, root)
                layer = layer_of(os.path.relpath(path, base))
                if layer is None:
                    continue
                with open(path, encoding='utf-8') as fh:
                    text = fh.read()
                for inc in INCLUDE.findall(text):
                    parts = inc.split('/')
                    if len(parts) < 2:
                        continue
                    if parts[0] == 'support':
                        target = parts[1] if len(parts) > 2 else bottom
                    elif test and inc == 'host/png.h' and rel.startswith(os.path.join('tests', 'support')):
                        continue
                    elif parts[0] in layers:
                        target = parts[0]
                    elif os.path.isdir(os.path.join(root, 'src', parts[0])) or not os.path.exists(os.path.join(dirpath, inc)) and parts[0] not in external:
                        violations.append(f'{rel}: includes "{inc}" of a folder that is not in the layer table')
                        continue
                    else:
                        continue
                    if target not in layers:
                        violations.append(f'{rel}: includes "{inc}" of an unknown layer')
                    elif not allowed(layer, target, test):
                        violations.append(f'{rel}: layer {layer} includes "{inc}" of layer {target}')

    def src_layer(rel):
        top = rel.split(os.sep)[0]
        if top not in layers:
            if os.sep in rel:
                violations.append(f'src/{rel}: folder {top} is not in the layer table')
            return None
        return top

    def test_layer(rel):
        parts = rel.split(os.sep)
        if parts[0] == 'support':
            return parts[1] if len(parts) > 2 else bottom
        if len(parts) < 2:
            return None
        if parts[0] == 'e2e':
            return 'host'
        if parts[0] not in layers:
            violations.append(f'tests/{rel}: folder {parts[0]} is not in the layer table')
            return None
        return parts[0]

    walk('src', src_layer)
    if os.path.isdir(os.path.join(root, 'tests')):
        walk('tests', test_layer, test=True)
    if os.path.isdir(os.path.join(root, 'bench')):
        walk('bench', lambda rel: 'host' if 'host' in layers else None)
    # The fuzz targets sit on top like the host's tests: the tests' machines and the hardware model.
    if os.path.isdir(os.path.join(root, 'fuzz')):
        walk('fuzz', lambda rel: 'host' if 'host' in layers else None, test=True)
    for v in violations:
        print(v)
    print(f'{len(violations)} include(s) against the layer table' if violations else 'layers: every include goes down')
    return 1 if violations else 0


if __name__ == '__main__':
    sys.exit(main())
