#!/usr/bin/env python3
"""Draws the Application Manager's pictures as 24-bit BMP files (run from this folder).

The entries' icons: a closed and an open application binder, large (32 x 32) and small
(16 x 16); the frames' toolbar buttons (32 x 29): package, properties, new and open.
"""
import struct

GREY = (192, 192, 192)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
DARK = (128, 128, 128)
BLUE = (0, 0, 160)
LIGHT_BLUE = (96, 128, 224)
YELLOW = (240, 208, 64)
BROWN = (160, 112, 48)
GREEN = (0, 144, 0)
RED = (192, 0, 0)


class Canvas:
    def __init__(self, width, height, background=GREY):
        self.width, self.height = width, height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, fill=None, edge=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                border = x in (x0, x1) or y in (y0, y1)
                if border and edge is not None:
                    self.put(x, y, edge)
                elif fill is not None:
                    self.put(x, y, fill)

    def hline(self, x0, x1, y, colour):
        for x in range(x0, x1 + 1):
            self.put(x, y, colour)

    def save(self, name):
        row = (self.width * 3 + 3) & ~3
        data = bytearray()
        for y in reversed(range(self.height)):
            line = bytearray()
            for r, g, b in self.pixels[y]:
                line += bytes((b, g, r))
            line += bytes(row - len(line))
            data += line
        header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(name, 'wb') as f:
            f.write(header + info + data)


def binder(size, open_):
    c = Canvas(size, size)
    s = size / 32
    def S(v):
        return int(round(v * s))
    if not open_:
        c.rect(S(6), S(3), S(25), S(28), BLUE, BLACK)
        c.rect(S(8), S(3), S(9), S(28), LIGHT_BLUE)
        c.rect(S(12), S(8), S(22), S(12), WHITE, BLACK)
    else:
        c.rect(S(2), S(6), S(15), S(27), WHITE, BLACK)
        c.rect(S(16), S(6), S(29), S(27), WHITE, BLACK)
        for y in range(S(10), S(25), max(1, S(3))):
            c.hline(S(4), S(13), y, DARK)
            c.hline(S(18), S(27), y, DARK)
        c.rect(S(15), S(4), S(16), S(29), BLUE)
    return c


def button(kind):
    c = Canvas(32, 29)
    c.rect(0, 0, 31, 28, None, DARK)
    c.hline(0, 31, 0, WHITE)
    for y in range(29):
        c.put(0, y, WHITE)
    if kind == 'package':
        c.rect(7, 9, 24, 23, BROWN, BLACK)
        c.hline(7, 24, 13, BLACK)
        c.rect(14, 5, 17, 13, YELLOW, BLACK)
    elif kind == 'properties':
        c.rect(8, 4, 23, 24, WHITE, BLACK)
        for y in (8, 11, 14, 17):
            c.hline(11, 20, y, DARK)
        for i in range(5):
            c.put(14 + i, 21 - i, GREEN)
            c.put(14 + i, 22 - i, GREEN)
        c.put(12, 19, GREEN)
        c.put(13, 20, GREEN)
    elif kind == 'new':
        c.rect(8, 4, 23, 24, WHITE, BLACK)
        c.rect(11, 8, 20, 12, LIGHT_BLUE, BLUE)
        for d in range(-3, 4):
            c.put(22 + d, 20, RED)
            c.put(22, 20 + d, RED)
            c.put(22 + d, 20 + d, RED)
    elif kind == 'open':
        c.rect(5, 8, 26, 23, YELLOW, BLACK)
        c.rect(5, 6, 13, 8, YELLOW, BLACK)
        c.rect(9, 12, 29, 23, (250, 232, 128), BLACK)
    return c


if __name__ == '__main__':
    binder(32, False).save('manager/app_closed_large.bmp')
    binder(32, True).save('manager/app_open_large.bmp')
    binder(16, False).save('manager/app_closed_small.bmp')
    binder(16, True).save('manager/app_open_small.bmp')
    button('package').save('manager/button_package.bmp')
    button('properties').save('manager/button_properties.bmp')
    button('new').save('manager/button_new.bmp')
    button('open').save('manager/button_open.bmp')
