#!/usr/bin/env python3
"""Writes a C++ table of 256 code page 437 glyphs, 8 pixels wide, taken from PSF console fonts.

Each code is looked up through the fonts' Unicode tables in the order the fonts are given; where none
has the character, a stand-in character (or a mirrored one) is used, and the few symbols that no console
font of the family carries are drawn here.

usage: psf_cp437.py OUTPUT.cpp NAMESPACE SYMBOL HEIGHT FONT.psf[.gz] ...
"""
import gzip
import struct
import sys

# Code page 437 positions 00h-1Fh and 7Fh show symbols, not control characters.
LOW_SYMBOLS = [0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
               0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
               0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
               0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]

# Characters that may stand in for one a font lacks.
STAND_INS = {
    0x00B5: [0x03BC],          # micro sign / Greek mu
    0x03BC: [0x00B5],
}
# Characters drawn as the left-right mirror image of another.
MIRRORED = {0x2310: 0x00AC}  # reversed not sign

# The console fonts show these solid pointers as arrows, which code page 437 has elsewhere; draw them.
POINTERS = {0x25BA, 0x25C4, 0x25B2, 0x25BC}

# Symbols drawn here, 8 x 8, '#' set; centred vertically in taller cells.
DRAWN = {
    0x25BA: ["#.......", "###.....", "#####...", "#######.", "#####...", "###.....", "#.......", "........"],  # right pointer
    0x25C4: ["......#.", "....###.", "..#####.", "#######.", "..#####.", "....###.", "......#.", "........"],  # left pointer
    0x25B2: ["........", "...#....", "..###...", ".#####..", "#######.", "........", "........", "........"],  # up pointer
    0x25BC: ["........", "#######.", ".#####..", "..###...", "...#....", "........", "........", "........"],  # down pointer
    0x20A7: ["###.....", "#..#....", "#..#.#..", "###.###.", "#....#..", "#....#.#", "#.....#.", "........"],  # peseta
    0x221E: ["........", "........", ".##.##..", "#..#..#.", "#..#..#.", ".##.##..", "........", "........"],  # infinity
    0x2229: ["........", "..###...", ".#...#..", ".#...#..", ".#...#..", ".#...#..", ".#...#..", "........"],  # intersection
    0x2261: ["........", "#######.", "........", "#######.", "........", "#######.", "........", "........"],  # identical to
}


def cp437_unicode(code):
    if code < 0x20:
        return LOW_SYMBOLS[code]
    if code == 0x7F:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def load_psf(path):
    """Returns (height, glyphs, {unicode: glyph index}) of a PSF1 or PSF2 font 8 pixels wide."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        data = f.read()
    table = {}
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 0x01 else 256
        glyphs = [data[4 + i * height: 4 + (i + 1) * height] for i in range(count)]
        pos, index, in_sequence = 4 + count * height, 0, False
        if mode & 0x02:
            while pos + 1 < len(data) and index < count:
                (u,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if u == 0xFFFF:
                    index, in_sequence = index + 1, False
                elif u == 0xFFFE:
                    in_sequence = True
                elif not in_sequence:
                    table.setdefault(u, index)
        return height, glyphs, table
    if data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        if width != 8:
            sys.exit(f"{path}: glyphs are {width} pixels wide, not 8")
        glyphs = [data[header + i * size: header + (i + 1) * size] for i in range(count)]
        if flags & 1:
            pos, index = header + count * size, 0
            while pos < len(data) and index < count:
                b = data[pos]
                if b == 0xFF:
                    index, pos = index + 1, pos + 1
                    continue
                if b == 0xFE:  # sequences up to the next FFh are combinations; skip them
                    while pos < len(data) and data[pos] != 0xFF:
                        pos += 1
                    continue
                length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                table.setdefault(ord(data[pos:pos + length].decode("utf-8")), index)
                pos += length
        return height, glyphs, table
    sys.exit(f"{path}: not a PSF font")


def drawn_glyph(rows, height):
    top = (height - 8) // 2
    out = [0] * height
    for r, text in enumerate(rows):
        out[top + r] = sum(0x80 >> i for i, ch in enumerate(text) if ch == "#")
    return bytes(out)


def mirror(glyph):
    return bytes(int(f"{b:08b}"[::-1], 2) for b in glyph)


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    output, namespace, symbol, height = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    fonts = [load_psf(p) for p in sys.argv[5:]]
    for path, (h, _, _) in zip(sys.argv[5:], fonts):
        if h != height:
            sys.exit(f"{path}: glyphs are {h} rows high, not {height}")

    def lookup(u):
        for _, glyphs, table in fonts:
            if u in table:
                return glyphs[table[u]]
        return None

    rows = []
    for code in range(256):
        u = cp437_unicode(code)
        glyph = bytes(height) if u == 0 else drawn_glyph(DRAWN[u], height) if u in POINTERS else lookup(u)
        for alt in STAND_INS.get(u, []):
            if glyph is None:
                glyph = lookup(alt)
        if glyph is None and u in MIRRORED:
            source = lookup(MIRRORED[u])
            glyph = mirror(source) if source is not None else None
        if glyph is None and u in DRAWN:
            glyph = drawn_glyph(DRAWN[u], height)
        if glyph is None:
            sys.exit(f"no glyph for code {code:02X}h (U+{u:04X})")
        rows.append(glyph)

    with open(output, "w") as f:
        f.write("// Generated at build time by tools/psf_cp437.py from the system's console fonts.\n")
        f.write("#include <array>\n#include <cstdint>\n\n")
        f.write(f"namespace {namespace} {{\n\n")
        f.write(f"extern const std::array<std::array<uint8_t, {height}>, 256> {symbol};\n")
        f.write(f"const std::array<std::array<uint8_t, {height}>, 256> {symbol} = {{{{\n")
        for code, glyph in enumerate(rows):
            body = ", ".join(f"0x{b:02X}" for b in glyph)
            f.write(f"    {{{{{body}}}}}, // {code:02X}h\n")
        f.write("}};\n\n")
        f.write(f"}} // namespace {namespace}\n")


if __name__ == "__main__":
    main()
