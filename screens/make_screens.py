#!/usr/bin/env python3
"""Builds the door's four screens (vkarena1.ans, vkarena2.ans, ulose.ans, uwon.ans).

The door reads a screen file item by item and sends each item without its line end, so every
line here is one item that places itself: it starts with ESC [ row ; column H, holds no comma,
does not start with a double quote and has no blank at either end. Nothing is drawn on rows 24
and 25 (the local screen ends every item with a line end, and row 25 is the status line) or in
column 80 (terminals wrap as soon as it is written). The script checks all of that.

    python3 screens/make_screens.py [output folder]     (default: screens/)
"""
import os
import re
import sys

ESC = "\x1b"

# Glyphs outside Python's code page 437 table: the figures of the door's own pictures.
SPECIAL = {"☻": b"\x02", "☺": b"\x01"}

FONT = {
    "A": [" ▄▀▄ ", "█▄▄▄█", "█   █"],
    "C": ["▄▀▀▀▀", "█    ", "▀▄▄▄▄"],
    "D": ["█▀▀▀▄", "█   █", "█▄▄▄▀"],
    "E": ["█▀▀▀▀", "█▀▀▀ ", "█▄▄▄▄"],
    "F": ["█▀▀▀▀", "█▀▀▀ ", "█    "],
    "I": ["▀▀█▀▀", "  █  ", "▄▄█▄▄"],
    "K": ["█  ▄▀", "█▀█  ", "█  ▀▄"],
    "N": ["█▄  █", "█ ▀▄█", "█   █"],
    "O": ["▄▀▀▀▄", "█   █", "▀▄▄▄▀"],
    "P": ["█▀▀▀▄", "█▄▄▄▀", "█    "],
    "R": ["█▀▀▀▄", "█▄▄▄▀", "█  ▀▄"],
    "T": ["▀▀█▀▀", "  █  ", "  █  "],
    "V": ["█   █", "▀▄ ▄▀", "  ▀  "],
    "X": ["▀▄ ▄▀", "  █  ", "▄▀ ▀▄"],
    "Y": ["▀▄ ▄▀", "  █  ", "  █  "],
    " ": ["   ", "   ", "   "],
}


def sgr(*codes):
    return ESC + "[" + ";".join(str(c) for c in codes) + "m"


def at(row, col):
    return f"{ESC}[{row};{col}H"


def big(word):
    """The word in the 3-row block font, as three rows of text."""
    rows = ["", "", ""]
    for i, ch in enumerate(word):
        for r in range(3):
            rows[r] += ("" if i == 0 else " ") + FONT[ch][r]
    return rows


class Screen:
    def __init__(self):
        self.items = []

    def put(self, row, col, *parts):
        """One item: the position, then text and colour strings in turn."""
        self.items.append(at(row, col) + "".join(parts))

    def centre(self, row, text, *colour):
        self.put(row, 40 - len(text) // 2, sgr(*colour) if colour else "", text)

    def big_word(self, top, word, colours):
        rows = big(word)
        left = 40 - len(rows[0]) // 2
        for r, line in enumerate(rows):
            self.put(top + r, left, sgr(*colours[r]), line.rstrip())

    def raw(self, item):
        self.items.append(item)

    def check(self, name):
        last = self.items[-1]
        rows = [int(m.group(1)) for m in re.finditer(r"\x1b\[(\d+);\d+H", last)]
        assert not rows or rows[-1] <= 23, f"{name}: the last item ends below row 23"
        for before, after in zip(self.items, self.items[1:]):
            rows = [int(m.group(1)) for m in re.finditer(r"\x1b\[(\d+);\d+H", before)]
            placed = re.match(r"(\x1b\[[0-9;]*m)*\x1b\[\d+;\d+H", after)
            assert not (rows and rows[-1] == 23 and not placed), \
                f"{name}: an item after row 23 that does not place itself first scrolls the screen"
        for item in self.items:
            assert "," not in item, f"{name}: comma in {item!r}"
            assert not item.startswith('"'), f"{name}: leading quote in {item!r}"
            assert item == item.strip(" \t"), f"{name}: blank at an end of {item!r}"
            # Every piece of text after a position must stay within rows 1-23, columns 1-79.
            for m in re.finditer(r"\x1b\[(\d+);(\d+)H((?:[^\x1b]|\x1b\[[0-9;]*m)*)", item):
                row, col = int(m.group(1)), int(m.group(2))
                visible = re.sub(r"\x1b\[[0-9;]*m", "", m.group(3))
                assert 1 <= row <= 23, f"{name}: row {row} in {item!r}"
                assert col >= 1 and col + len(visible) - 1 <= 79, f"{name}: too wide: {item!r}"

    def encode(self):
        out = bytearray()
        for item in self.items:
            for ch in item:
                out += SPECIAL[ch] if ch in SPECIAL else ch.encode("cp437")
            out += b"\r\n"
        return bytes(out)


def border(s, colour):
    bar = "░▒▓" + "█" * 72 + "▓▒░"
    s.put(1, 2, sgr(*colour), bar)
    s.put(23, 2, sgr(*colour), bar)


def title_screen():
    s = Screen()
    s.raw(sgr(0) + ESC + "[2J")
    border(s, (0, 31))
    s.big_word(3, "VORTEX KEEP", [(0, 1, 33), (0, 33), (0, 31)])
    s.big_word(7, "ARENA", [(0, 1, 31), (0, 31), (0, 1, 30)])
    s.centre(11, "≡≡≡  a duel on the sand beneath the Keep  ≡≡≡", 0, 36)
    s.centre(13, "The crowd in the stands is roaring for blood. Across the pit", 0, 37)
    s.centre(14, "the Keep's champion lifts its blade and waits for you. Fight", 0, 37)
    s.centre(15, "until one of you falls - or flee while you still can.", 0, 37)
    box = 44
    left = 40 - box // 2
    s.put(17, left, sgr(0, 34), "┌" + "─" * 15 + sgr(0, 1, 37), " THE KEYS ",
          sgr(0, 34), "─" * (box - 27) + "┐")
    s.put(18, left, sgr(0, 34), "│", sgr(0, 1, 33), "   8", sgr(0, 37), " up    ",
          sgr(0, 1, 33), "2", sgr(0, 37), " down    ", sgr(0, 1, 33), "4", sgr(0, 37),
          " left    ", sgr(0, 1, 33), "6", sgr(0, 37), " right", at(18, left + box - 1),
          sgr(0, 34), "│")
    s.put(19, left, sgr(0, 34), "│", sgr(0, 1, 33), "   a", sgr(0, 37),
          " strike the champion     ", sgr(0, 1, 33), "Q", sgr(0, 37), " flee",
          at(19, left + box - 1), sgr(0, 34), "│")
    s.put(20, left, sgr(0, 34), "└" + "─" * (box - 2) + "┘")
    # The pause prompt goes here: on row 21 for the caller, and on row 22 locally, where the line
    # end of every item puts the cursor one row further down.
    s.raw(sgr(0) + at(21, 1))
    return s


def arena_screen():
    s = Screen()
    s.raw(sgr(0) + ESC + "[2J")
    s.centre(2, "▓▒░   T H E   P I T   ░▒▓", 0, 1, 33, 41)
    s.put(4, 27, sgr(0, 1, 35), "☻", sgr(0, 37), " you", f"{ESC}[8C", sgr(0, 32), "╬",
          sgr(0, 37), " the champion")
    # The stands on either side of the pit.
    for row in range(7, 22):
        shade = "▓▒░"[row % 3]
        s.put(row, 4, sgr(0, 30 + (row % 2) * 3 if row % 2 else 31), shade * 18)
        s.put(row, 69, sgr(0, 30 + (row % 2) * 3 if row % 2 else 31), shade * 9)
    wall = sgr(0, 1, 33)
    s.put(10, 28, wall, "╔" + "═" * 35 + "╗")
    for row in range(11, 19):
        s.put(row, 28, wall, "║", at(row, 64), "║")
    s.put(19, 28, wall, "╚" + "═" * 35 + "╝")
    s.put(21, 30, sgr(0, 1, 35), "Your life", at(21, 50), sgr(0, 32), "Champion")
    # The last item: the local screen's line end after it only moves the cursor to row 24. One
    # more item would end a line on row 24 and scroll the whole picture up locally.
    s.put(23, 7, sgr(0, 1, 33), "8 2 4 6", sgr(0, 37), " or ", sgr(0, 1, 33), "arrows",
          sgr(0, 37), " move   ", sgr(0, 1, 33), "a", sgr(0, 37),
          " strike when you stand next to it   ", sgr(0, 1, 33), "Q", sgr(0, 37), " flee", sgr(0))
    return s


def result_screen(word, colours, lines, line_colour, frame):
    s = Screen()
    s.raw(sgr(0) + ESC + "[2J")
    border(s, frame)
    s.big_word(5, word, colours)
    for i, text in enumerate(lines):
        s.centre(11 + 2 * i, text, *line_colour)
    s.raw(sgr(0) + at(21, 1))
    return s


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    screens = {
        "vkarena1.ans": title_screen(),
        "vkarena2.ans": arena_screen(),
        "ulose.ans": result_screen(
            "DEFEAT", [(0, 1, 31), (0, 31), (0, 1, 30)],
            ["The champion's blade finds its mark and you fall to the sand.",
             "The crowd howls as you are dragged from the pit.",
             "Your wounds will mend. The Keep forgets nothing."],
            (0, 37), (0, 31)),
        "uwon.ans": result_screen(
            "VICTORY", [(0, 1, 33), (0, 1, 32), (0, 32)],
            ["The champion falls and the stands erupt in a roar!",
             "1000 points of glory are added to your name.",
             "Tonight the Keep drinks to you."],
            (0, 1, 37), (0, 33)),
    }
    for name, screen in screens.items():
        screen.check(name)
        with open(os.path.join(out, name), "wb") as f:
            f.write(screen.encode())


if __name__ == "__main__":
    main()
