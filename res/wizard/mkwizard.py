#!/usr/bin/env python3
"""Draws the two pictures of the device wizard, 200 x 237 in the sixteen
standard colours: a device box on a desk with its input and output jacks and
wires, the jacks' lights lit in turn between the two pictures, so the page
seems to blink while it waits. The .bmp files are kept in the tree so a build
needs no Python."""
import os
import struct

PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)
W, H = 200, 237


def bmp(rows):
    stride = ((W * 4 + 31) // 32) * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, v in enumerate(row):
            line[x // 2] |= v << (4 if x % 2 == 0 else 0)
        data += line
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    return header + info + table + bytes(data)


def picture(phase):
    px = [[NAVY] * W for _ in range(H)]

    def rect(l, t, r, b, c):
        for y in range(max(t, 0), min(b, H)):
            for x in range(max(l, 0), min(r, W)):
                px[y][x] = c

    def frame(l, t, r, b, c):
        rect(l, t, r, t + 1, c)
        rect(l, b - 1, r, b, c)
        rect(l, t, l + 1, b, c)
        rect(r - 1, t, r, b, c)

    # A gradient of blue bands behind, a desk below.
    for i in range(0, 160, 20):
        rect(0, i, W, i + 10, BLUE if (i // 20) % 2 else NAVY)
    rect(0, 160, W, H, OLIVE)
    rect(0, 160, W, 163, YELLOW)
    # The device: a grey box with a front panel.
    rect(40, 70, 160, 165, SILVER)
    frame(40, 70, 160, 165, BLACK)
    rect(41, 71, 159, 73, WHITE)
    rect(50, 80, 150, 100, TEAL)
    frame(50, 80, 150, 100, BLACK)
    # Faders on the panel.
    for i, x in enumerate(range(58, 150, 18)):
        rect(x, 108, x + 2, 150, GREY)
        knob = 112 + ((i * 7 + phase * 17) % 30)
        rect(x - 4, knob, x + 6, knob + 6, BLACK)
        rect(x - 3, knob + 1, x + 5, knob + 5, WHITE if i % 2 else SILVER)
    # Input jacks at the left, outputs at the right, each with its wire.
    for j, y in enumerate(range(84, 160, 16)):
        lit = (j + phase) % 2 == 0
        rect(30, y, 40, y + 8, BLACK)
        rect(32, y + 2, 38, y + 6, LIME if lit else GREEN)
        rect(0, y + 3, 30, y + 5, RED)
        rect(160, y, 170, y + 8, BLACK)
        rect(162, y + 2, 168, y + 6, YELLOW if not lit else OLIVE)
        rect(170, y + 3, W, y + 5, CYAN)
    # A star of sparks above the box, swapping sides.
    sx = 70 if phase == 0 else 130
    for d in range(-12, 13):
        for (x, y) in ((sx + d, 40), (sx, 40 + d)):
            if 0 <= x < W and 0 <= y < H:
                px[y][x] = WHITE
    for d in range(-6, 7):
        for (x, y) in ((sx + d, 40 + d), (sx + d, 40 - d)):
            px[y][x] = YELLOW
    frame(0, 0, W, H, BLACK)
    return px


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for phase, name in enumerate(('wizard1.bmp', 'wizard2.bmp')):
        with open(os.path.join(here, name), 'wb') as f:
            f.write(bmp(picture(phase)))


if __name__ == '__main__':
    main()
