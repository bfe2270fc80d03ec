#!/usr/bin/env python3
"""Draws the program's guide, KV520.DOC, in the plotter language from its readable source.

The document viewer draws pen strokes and skips labels, so every character is drawn here as strokes of a
small stroke font of our own (capitals, digits and the usual punctuation on a 4 x 6 grid). The guide has
up to four pages laid out two by two, each exactly one window at the viewer's "zoom all": page 1 lower
left (where the viewer opens, F5), page 2 lower right (F6), page 3 upper left (F7), page 4 upper right (F8).

Source lines: "# ..." is a comment, "@page TITLE" starts a page with its heading, "@sketch" puts the
drawing of the instrument and the PC beside the text, any other line is a line of text (at most 58
characters; lower case is drawn as capitals).

usage: plotter_guide.py SOURCE.txt OUTPUT.DOC
"""
import sys

# With these scaling points and this user window a page is 10000 x 10000 user units: the viewer's zoomed
# page spans 11040 plotter units in 1.2936 windows and 7721 in 1.209, so 11040 / 1.2936 = 8534 plotter
# units across and 7721 / 1.209 = 6386 up fill one window.
SET_UP = "IN;IP0,0,8534,6386;SC0,10000,0,10000;SP1;PA;\n"
PAGE = 10000
PAGE_ORIGINS = [(0, 0), (PAGE, 0), (0, PAGE), (PAGE, PAGE)]
MARGIN = 350            # text starts this far in from the page's left edge
FRAME = 150             # the page frame's distance from the page edge
COLUMNS = 58            # characters a text line may hold
TEXT_TOP = PAGE - 1450  # baseline of the first text line
LINE_PITCH = 365
LINES = 21              # text lines a page holds
FOOTER_BASE = 330       # baseline of the page footer

# Grid steps of the body text and the heading, in user units (x, y): a glyph is 4 steps wide, 6 high.
BODY = (26, 40, 160)      # x step, y step, character pitch
HEADING = (50, 80, 300)

# The stroke font: strokes separated by ";", points "x,y" on the 4 x 6 grid (halves allowed).
DOT = "1.5,0 2.5,0 2.5,1 1.5,1 1.5,0"
GLYPHS = {
    " ": "",
    "A": "0,0 0,4 2,6 4,4 4,0; 0,3 4,3",
    "B": "0,0 0,6 3,6 4,5 4,4 3,3 0,3; 3,3 4,2 4,1 3,0 0,0",
    "C": "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1",
    "D": "0,0 0,6 2,6 4,4 4,2 2,0 0,0",
    "E": "4,6 0,6 0,0 4,0; 0,3 3,3",
    "F": "4,6 0,6 0,0; 0,3 3,3",
    "G": "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1 4,3 2,3",
    "H": "0,0 0,6; 4,0 4,6; 0,3 4,3",
    "I": "1,6 3,6; 2,6 2,0; 1,0 3,0",
    "J": "4,6 4,1 3,0 1,0 0,1",
    "K": "0,0 0,6; 4,6 0,2; 1,3 4,0",
    "L": "0,6 0,0 4,0",
    "M": "0,0 0,6 2,3 4,6 4,0",
    "N": "0,0 0,6 4,0 4,6",
    "O": "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0",
    "P": "0,0 0,6 3,6 4,5 4,4 3,3 0,3",
    "Q": "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0; 2,2 4,0",
    "R": "0,0 0,6 3,6 4,5 4,4 3,3 0,3; 2,3 4,0",
    "S": "4,5 3,6 1,6 0,5 0,4 1,3 3,3 4,2 4,1 3,0 1,0 0,1",
    "T": "0,6 4,6; 2,6 2,0",
    "U": "0,6 0,1 1,0 3,0 4,1 4,6",
    "V": "0,6 2,0 4,6",
    "W": "0,6 1,0 2,3 3,0 4,6",
    "X": "0,0 4,6; 0,6 4,0",
    "Y": "0,6 2,3 4,6; 2,3 2,0",
    "Z": "0,6 4,6 0,0 4,0",
    "0": "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0; 1,1 3,5",
    "1": "1,5 2,6 2,0; 1,0 3,0",
    "2": "0,5 1,6 3,6 4,5 4,4 0,0 4,0",
    "3": "0,5 1,6 3,6 4,5 4,4 3,3 4,2 4,1 3,0 1,0 0,1; 1,3 3,3",
    "4": "3,0 3,6 0,2 4,2",
    "5": "4,6 0,6 0,3 3,3 4,2 4,1 3,0 1,0 0,1",
    "6": "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1 4,2 3,3 0,3",
    "7": "0,6 4,6 1,0",
    "8": "1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3 1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3",
    "9": "0,1 1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,4 1,3 4,3",
    ".": DOT,
    ",": "2,1 2,0 1,-1",
    ":": "1.5,1 2.5,1 2.5,2 1.5,2 1.5,1; 1.5,4 2.5,4 2.5,5 1.5,5 1.5,4",
    ";": "1.5,4 2.5,4 2.5,5 1.5,5 1.5,4; 2,2 2,1 1,-1",
    "-": "1,3 3,3",
    "+": "0,3 4,3; 2,1 2,5",
    "=": "0,2 4,2; 0,4 4,4",
    "/": "0,0 4,6",
    "\\": "0,6 4,0",
    "(": "3,6 2,5 1.5,3 2,1 3,0",
    ")": "1,6 2,5 2.5,3 2,1 1,0",
    "[": "3,6 1,6 1,0 3,0",
    "]": "1,6 3,6 3,0 1,0",
    "'": "2,6 2,4",
    '"': "1,6 1,4; 3,6 3,4",
    "?": "0,5 1,6 3,6 4,5 4,4 2,3 2,2; " + DOT,
    "!": "2,6 2,2; " + DOT,
    "<": "4,6 0,3 4,0",
    ">": "0,6 4,3 0,0",
    "*": "2,1 2,5; 0,2 4,4; 0,4 4,2",
    "%": "0,0 4,6; 0,5 1,5 1,6 0,6 0,5; 3,0 4,0 4,1 3,1 3,0",
    "#": "1,0 1,6; 3,0 3,6; 0,2 4,2; 0,4 4,4",
    "_": "0,-1 4,-1",
    "|": "2,-1 2,7",
}


class Document:
    def __init__(self):
        self.out = [SET_UP]

    def stroke(self, points):
        """One pen stroke through integer user coordinates."""
        (x0, y0), rest = points[0], points[1:]
        self.out.append("PU%d,%d;PD%s;\n" % (x0, y0, ",".join("%d,%d" % p for p in rest)))

    def text(self, x, y, line, size):
        step_x, step_y, pitch = size
        for i, ch in enumerate(line):
            for part in GLYPHS[ch].split(";"):
                pts = [tuple(float(v) for v in p.split(",")) for p in part.split()]
                if len(pts) < 2:
                    continue
                self.stroke([(round(x + i * pitch + px * step_x), round(y + py * step_y)) for px, py in pts])

    def rectangle(self, x1, y1, x2, y2):
        self.stroke([(x1, y1), (x2, y1), (x2, y2), (x1, y2), (x1, y1)])

    def circle(self, x, y, radius):
        self.out.append("PU%d,%d;CI%d,5;\n" % (x, y, radius))

    def arc(self, x, y, cx, cy, sweep):
        """An arc from (x, y) round (cx, cy), drawn with the pen down."""
        self.out.append("PU%d,%d;PD;AA%d,%d,%d,5;PU;\n" % (x, y, cx, cy, sweep))

    def sketch(self, ox, oy):
        """The instrument with its two inputs and the generator output, cabled to the PC's port."""
        self.rectangle(ox, oy, ox + 3000, oy + 1700)
        self.text(ox + 200, oy + 1300, "KV520", BODY)
        for i, name in enumerate(["CH1", "CH2", "GEN"]):
            cx = ox + 500 + i * 900
            self.circle(cx, oy + 450, 180)
            self.circle(cx, oy + 450, 70)
            self.text(cx - 230, oy + 800, name, BODY)
        self.rectangle(ox + 4200, oy, ox + 6000, oy + 1700)
        self.text(ox + 4700, oy + 1300, "PC", BODY)
        self.text(ox + 4400, oy + 300, "LPT", BODY)
        # The cable leaves the instrument's right side and bends down into the PC's printer port.
        self.stroke([(ox + 3000, oy + 700), (ox + 3500, oy + 700)])
        self.arc(ox + 3500, oy + 700, ox + 3500, oy + 500, -90)
        self.stroke([(ox + 3700, oy + 500), (ox + 3700, oy + 420), (ox + 4200, oy + 420)])

    def page(self, number, title, lines, sketch):
        ox, oy = PAGE_ORIGINS[number - 1]
        self.rectangle(ox + FRAME, oy + FRAME, ox + PAGE - FRAME, oy + PAGE - FRAME)
        width = len(title) * HEADING[2] - (HEADING[2] - 4 * HEADING[0])
        self.text(ox + (PAGE - width) // 2, oy + PAGE - 900, title, HEADING)
        self.stroke([(ox + MARGIN, oy + PAGE - 1050), (ox + PAGE - MARGIN, oy + PAGE - 1050)])
        for i, line in enumerate(lines):
            self.text(ox + MARGIN, oy + TEXT_TOP - i * LINE_PITCH, line, BODY)
        if sketch:
            self.sketch(ox + 2000, oy + FOOTER_BASE + 550)
        footer = "PAGE %d OF 4      F5 F6 F7 F8: PAGES 1 2 3 4" % number
        self.text(ox + MARGIN, oy + FOOTER_BASE, footer, BODY)


def fail(where, message):
    sys.exit("%s: %s" % (where, message))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, output = sys.argv[1], sys.argv[2]
    pages = []
    with open(source, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            where = "%s:%d" % (source, n)
            line = raw.rstrip("\n").rstrip()
            if line.startswith("#"):
                continue
            if line.startswith("@page"):
                pages.append({"title": line[5:].strip().upper(), "lines": [], "sketch": False})
                continue
            if not pages:
                if line:
                    fail(where, "text before the first @page")
                continue
            if line == "@sketch":
                pages[-1]["sketch"] = True
                continue
            line = line.upper()
            if len(line) > COLUMNS:
                fail(where, "line longer than %d characters" % COLUMNS)
            missing = sorted(set(ch for ch in line if ch not in GLYPHS))
            if missing:
                fail(where, "no stroke glyph for %s" % " ".join(repr(c) for c in missing))
            pages[-1]["lines"].append(line)
    if not 1 <= len(pages) <= 4:
        fail(source, "a guide has one to four pages")
    doc = Document()
    for number, p in enumerate(pages, 1):
        # Trailing empty lines do not count against the page's room.
        while p["lines"] and not p["lines"][-1]:
            p["lines"].pop()
        room = LINES - (4 if p["sketch"] else 0)
        if len(p["lines"]) > room:
            fail(source, "page %d has %d lines, room for %d" % (number, len(p["lines"]), room))
        doc.page(number, p["title"], p["lines"], p["sketch"])
    with open(output, "w", newline="\r\n") as f:
        f.write("".join(doc.out))


if __name__ == "__main__":
    main()
