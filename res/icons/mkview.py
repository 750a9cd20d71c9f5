#!/usr/bin/env python3
"""Draws the view windows' icon "view": a window frame with a caption bar
holding two blocks joined by a wire, and writes view.ico (32 x 32, 32-bit
with an AND mask) beside this script. The .ico is kept in the tree so a build
needs no Python."""
import os
import struct

N = 32
CLEAR = None
FRAME, CAPTION, PAPER, BLOCK, WIRE = (0, 0, 0), (0, 0, 128), (255, 255, 255), (0, 128, 128), (192, 0, 0)

px = [[CLEAR] * N for _ in range(N)]


def rect(l, t, r, b, c):
    for y in range(t, b):
        for x in range(l, r):
            px[y][x] = c


rect(1, 3, 31, 29, FRAME)
rect(2, 4, 30, 9, CAPTION)
rect(2, 9, 30, 28, PAPER)
rect(5, 13, 12, 24, BLOCK)
rect(20, 13, 27, 24, BLOCK)
rect(12, 17, 20, 19, WIRE)


def ico():
    xor = b""
    for y in reversed(range(N)):
        for x in range(N):
            c = px[y][x]
            xor += bytes((0, 0, 0, 0)) if c is None else bytes((c[2], c[1], c[0], 255))
    mask = b""
    for y in reversed(range(N)):
        bits = 0
        for x in range(N):
            if px[y][x] is None:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, N, 2 * N, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", N, N, 0, 0, 1, 32, len(image), 22) + image


with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "view.ico"), "wb") as f:
    f.write(ico())
