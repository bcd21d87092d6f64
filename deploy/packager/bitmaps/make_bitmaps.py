#!/usr/bin/env python3
"""Draws the packager's list bitmaps (16 x 16, 24-bit BMP): the expander and its blank, and one
picture per file kind, a page with a coloured band and the kind's letter. Run from this folder;
the output is the same on every run."""
import struct

W = H = 16
GLYPHS = {  # 3 x 5 letters
    "P": ["111", "101", "111", "100", "100"], "F": ["111", "100", "110", "100", "100"],
    "M": ["101", "111", "111", "101", "101"], "S": ["111", "100", "111", "001", "111"],
    "G": ["111", "100", "101", "101", "111"], "I": ["111", "010", "010", "010", "111"],
    "L": ["100", "100", "100", "100", "111"], "H": ["101", "101", "111", "101", "101"],
    "E": ["111", "100", "110", "100", "111"],
}


def bmp(pixels):
    rows = b""
    for y in range(H - 1, -1, -1):
        row = b"".join(bytes((b, g, r)) for (r, g, b) in pixels[y])
        rows += row + b"\0" * ((4 - len(row) % 4) % 4)
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(rows), 0, 0, 54) + header + rows


def blank():
    return [[(255, 255, 255)] * W for _ in range(H)]


def expander():
    p = blank()
    for i in range(3, 12):
        p[3][i] = p[11][i] = p[i][3] = p[i][11] = (96, 96, 96)
    for i in range(5, 10):
        p[7][i] = p[i][7] = (0, 0, 0)
    return p


def page(colour, letter):
    p = blank()
    for y in range(1, 15):
        for x in range(2, 13):
            p[y][x] = (255, 255, 255)
        p[y][2] = p[y][12] = (64, 64, 64)
    for x in range(2, 13):
        p[1][x] = p[14][x] = (64, 64, 64)
    for y in range(2, 5):
        for x in range(3, 12):
            p[y][x] = colour
    for gy, row in enumerate(GLYPHS[letter]):
        for gx, bit in enumerate(row):
            if bit == "1":
                for dx in range(2):
                    p[7 + gy][4 + gx * 2 + dx] = (0, 0, 0)
    return p


pictures = {
    20592: blank(), 20593: expander(),
    20594: page((0, 0, 160), "P"), 20595: page((0, 128, 0), "M"), 20596: page((160, 0, 160), "F"),
    20597: page((200, 120, 0), "I"), 20598: page((0, 128, 128), "G"), 20599: page((192, 0, 0), "S"),
    20602: page((0, 96, 192), "L"),
    20603: page((128, 64, 0), "H"), 20604: page((0, 0, 0), "E"),
}
for number, pixels in pictures.items():
    with open(f"{number}.bmp", "wb") as out:
        out.write(bmp(pixels))
