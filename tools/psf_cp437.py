#!/usr/bin/env python3
"""Writes a C++ table of 256 code page 437 glyphs, 8 pixels wide, taken from PSF console fonts.

Each code is looked up through the fonts' Unicode tables in the order the fonts are given; where none
has the character, a stand-in character (or a mirrored one) is used. The few symbols that no console font
of the family carries, the solid pointers (which the fonts show as arrows) and the double-line box drawing
characters (which they show as single lines) are drawn here.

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

# Drawn here even though the fonts list them: the solid pointers, which the fonts show as arrows (code
# page 437 has those elsewhere), and the Greek letters of row E0h, whose glyphs in these fonts are other
# characters' shapes (alpha as sharp s, pi as "identical to", sigma as "less or equal" ...).
OWN = {0x25BA, 0x25C4, 0x25B2, 0x25BC,
       0x03B1, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x03C6, 0x03B5}

# The console fonts show the double-line box drawing characters as single lines. They are drawn here from
# strokes: ("h", row, first column, last column) and ("v", column, first row, last row). Single lines lie
# on row 3 and columns 3-4, as the fonts' own; double lines on rows 2 and 4 and columns 2 and 5.
def _h(row, a, b):
    return ("h", row, a, b)


def _v(col, a, b):
    return ("v", col, a, b)


SINGLE_V = [_v(3, 0, 7), _v(4, 0, 7)]
DOUBLE_H = [_h(2, 0, 7), _h(4, 0, 7)]
DOUBLE_V = [_v(2, 0, 7), _v(5, 0, 7)]
BOX_STROKES = {
    0x2550: DOUBLE_H,
    0x2551: DOUBLE_V,
    0x2552: [_h(2, 3, 7), _h(4, 3, 7), _v(3, 2, 7), _v(4, 2, 7)],
    0x2553: [_h(3, 2, 7), _v(2, 3, 7), _v(5, 3, 7)],
    0x2554: [_h(2, 2, 7), _v(2, 2, 7), _h(4, 5, 7), _v(5, 4, 7)],
    0x2555: [_h(2, 0, 4), _h(4, 0, 4), _v(3, 2, 7), _v(4, 2, 7)],
    0x2556: [_h(3, 0, 5), _v(2, 3, 7), _v(5, 3, 7)],
    0x2557: [_h(2, 0, 5), _v(5, 2, 7), _h(4, 0, 2), _v(2, 4, 7)],
    0x2558: [_h(2, 3, 7), _h(4, 3, 7), _v(3, 0, 4), _v(4, 0, 4)],
    0x2559: [_h(3, 2, 7), _v(2, 0, 3), _v(5, 0, 3)],
    0x255A: [_h(4, 2, 7), _v(2, 0, 4), _h(2, 5, 7), _v(5, 0, 2)],
    0x255B: [_h(2, 0, 4), _h(4, 0, 4), _v(3, 0, 4), _v(4, 0, 4)],
    0x255C: [_h(3, 0, 5), _v(2, 0, 3), _v(5, 0, 3)],
    0x255D: [_h(4, 0, 5), _v(5, 0, 4), _h(2, 0, 2), _v(2, 0, 2)],
    0x255E: SINGLE_V + [_h(2, 5, 7), _h(4, 5, 7)],
    0x255F: DOUBLE_V + [_h(3, 5, 7)],
    0x2560: [_v(2, 0, 7), _v(5, 0, 2), _v(5, 4, 7), _h(2, 5, 7), _h(4, 5, 7)],
    0x2561: SINGLE_V + [_h(2, 0, 2), _h(4, 0, 2)],
    0x2562: DOUBLE_V + [_h(3, 0, 2)],
    0x2563: [_v(5, 0, 7), _v(2, 0, 2), _v(2, 4, 7), _h(2, 0, 2), _h(4, 0, 2)],
    0x2564: DOUBLE_H + [_v(3, 4, 7), _v(4, 4, 7)],
    0x2565: [_h(3, 0, 7), _v(2, 3, 7), _v(5, 3, 7)],
    0x2566: [_h(2, 0, 7), _h(4, 0, 2), _h(4, 5, 7), _v(2, 4, 7), _v(5, 4, 7)],
    0x2567: DOUBLE_H + [_v(3, 0, 2), _v(4, 0, 2)],
    0x2568: [_h(3, 0, 7), _v(2, 0, 3), _v(5, 0, 3)],
    0x2569: [_h(4, 0, 7), _h(2, 0, 2), _h(2, 5, 7), _v(2, 0, 2), _v(5, 0, 2)],
    0x256A: DOUBLE_H + SINGLE_V,
    0x256B: DOUBLE_V + [_h(3, 0, 7)],
    0x256C: [_h(2, 0, 2), _h(2, 5, 7), _h(4, 0, 2), _h(4, 5, 7), _v(2, 0, 2), _v(2, 4, 7), _v(5, 0, 2), _v(5, 4, 7)],
}


def stroked_glyph(strokes, height):
    top = (height - 8) // 2
    out = [0] * height
    for kind, at, a, b in strokes:
        for i in range(a, b + 1):
            if kind == "h":
                out[top + at] |= 0x80 >> i
            else:
                out[top + i] |= 0x80 >> at
    return bytes(out)

# Symbols drawn here, 8 x 8, '#' set; centred vertically in taller cells.
DRAWN = {
    0x25BA: ["#.......", "###.....", "#####...", "#######.", "#####...", "###.....", "#.......", "........"],  # right pointer
    0x25C4: ["......#.", "....###.", "..#####.", "#######.", "..#####.", "....###.", "......#.", "........"],  # left pointer
    0x25B2: ["........", "...#....", "..###...", ".#####..", "#######.", "........", "........", "........"],  # up pointer
    0x25BC: ["........", "#######.", ".#####..", "..###...", "...#....", "........", "........", "........"],  # down pointer
    0x03B1: ["........", "........", ".###.##.", "##.###..", "##..##..", "##.###..", ".###.##.", "........"],  # alpha
    0x0393: ["#######.", "##...##.", "##......", "##......", "##......", "##......", "##......", "........"],  # Gamma
    0x03C0: ["........", "........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........"],  # pi
    0x03A3: ["#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.", "#######.", "........"],  # Sigma
    0x03C3: ["........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....", "........"],  # sigma
    0x03C4: ["........", ".###.##.", "##.###..", "...##...", "...##...", "...##...", "...##...", "........"],  # tau
    0x03A6: ["######..", "..##....", ".####...", "##..##..", "##..##..", ".####...", "..##....", "######.."],  # Phi
    0x0398: ["..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...", "........"],  # Theta
    0x03A9: ["..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.", "........"],  # Omega
    0x03B4: ["...###..", "..##....", "...##...", ".#####..", "##..##..", "##..##..", ".####...", "........"],  # delta
    0x03C6: ["........", "......##", ".######.", "##.##.##", "##.##.##", ".######.", "##......", "........"],  # phi
    0x03B5: ["..###...", ".##.....", "##......", "#####...", "##......", ".##.....", "..###...", "........"],  # epsilon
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
        if u == 0:
            glyph = bytes(height)
        elif u in OWN:
            glyph = drawn_glyph(DRAWN[u], height)
        elif u in BOX_STROKES:
            glyph = stroked_glyph(BOX_STROKES[u], height)
        else:
            glyph = lookup(u)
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
