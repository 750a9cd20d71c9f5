#!/usr/bin/env python3
"""Draws the interaction-mode cursors and writes them as 32 x 32 monochrome
.cur files beside this script. Run it again after changing a drawing; the
.cur files are kept in the tree so a build needs no Python."""
import math
import os
import struct

N = 32
CLEAR, BLACK, WHITE = 0, 1, 2


class Canvas:
    def __init__(self):
        self.px = [[CLEAR] * N for _ in range(N)]

    def put(self, x, y, c):
        if 0 <= x < N and 0 <= y < N:
            self.px[y][x] = c

    def polygon(self, pts, fill=WHITE, edge=None):
        # Even-odd fill of the pixel centres; the outline comes from outline().
        for y in range(N):
            for x in range(N):
                if inside(pts, x + 0.5, y + 0.5):
                    self.put(x, y, fill)

    def outline(self):
        # Every white pixel next to a clear one (or the edge) turns black.
        edge = []
        for y in range(N):
            for x in range(N):
                if self.px[y][x] != WHITE:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if not (0 <= nx < N and 0 <= ny < N) or self.px[ny][nx] == CLEAR:
                        edge.append((x, y))
                        break
        for x, y in edge:
            self.px[y][x] = BLACK

    def line(self, a, b, c=BLACK, width=1):
        (x0, y0), (x1, y1) = a, b
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        r = (width - 1) / 2.0
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            self.disk(x, y, r, c)

    def disk(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + 0.25:
                    self.put(x, y, c)

    def ring(self, cx, cy, r, c=BLACK, width=2):
        for y in range(N):
            for x in range(N):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r - width <= d <= r:
                    self.put(x, y, c)

    def rect(self, l, t, r, b, fill=WHITE):
        self.polygon([(l, t), (r, t), (r, b), (l, b)], fill)


def inside(pts, x, y):
    hit = False
    for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def arrow(c):
    c.polygon([(0, 0), (0, 17), (4, 13), (7, 20), (10, 19), (7, 12), (12, 12)])
    c.outline()


def hand(c, open_fingers):
    c.rect(8, 14, 22, 26)
    tops = [4, 2, 3, 6] if open_fingers else [11, 10, 10, 12]
    for i, top in enumerate(tops):
        l = 8 + i * 3.5
        c.rect(l, top, l + 3, 16)
    if open_fingers:
        c.polygon([(22, 18), (27, 13), (29, 15), (22, 23)])
    else:
        c.polygon([(22, 18), (25, 16), (26, 18), (22, 22)])
    c.rect(9, 26, 21, 29)
    c.outline()
    for i, top in enumerate(tops[1:]):
        x = int(8 + (i + 1) * 3.5)
        c.line((x, top + 1), (x, 14))


def pencil(c):
    c.polygon([(1, 1), (4, 9), (21, 26), (26, 21), (9, 4)])
    c.outline()
    c.line((4, 9), (9, 4))
    c.line((18, 29), (24, 30), BLACK, 2)
    c.line((24, 30), (30, 24), BLACK, 2)


def spool(c):
    c.rect(6, 5, 25, 9)
    c.rect(6, 22, 25, 26)
    c.rect(11, 9, 20, 22)
    c.outline()
    for y in (12, 15, 18):
        c.line((11, y), (20, y + 2))
    c.put(15, 15, BLACK)


def screwdriver(c):
    c.line((1, 1), (14, 14), WHITE, 3)
    c.polygon([(12, 16), (16, 12), (29, 25), (25, 29)])
    c.outline()
    c.line((16, 20), (20, 16))
    c.line((20, 24), (24, 20))


def brush(c):
    c.polygon([(1, 30), (2, 24), (8, 18), (13, 23), (7, 29)])
    c.polygon([(10, 16), (24, 2), (29, 7), (15, 21)])
    c.outline()
    c.line((3, 28), (8, 23))


def forbidden(c):
    c.ring(22, 22, 10, WHITE, 1)
    c.ring(22, 22, 9, BLACK, 3)
    c.line((16, 28), (28, 16), BLACK, 3)


def tervok(c):
    c.polygon([(0, 0), (0, 17), (4, 13), (7, 20), (10, 19), (7, 12), (12, 12)])
    c.polygon([(18, 18), (24, 12), (30, 18), (24, 24)])
    c.outline()
    c.line((21, 18), (27, 18))
    c.line((24, 15), (24, 21))


CURSORS = {
    "openhand": ((15, 15), lambda c: hand(c, True)),
    "hand": ((15, 15), lambda c: hand(c, False)),
    "wire": ((1, 1), pencil),
    "notwire": ((1, 1), lambda c: (pencil(c), forbidden(c))),
    "spool": ((15, 15), spool),
    "tervok": ((0, 0), tervok),
    "arrow": ((0, 0), arrow),
    "screwdrv": ((1, 1), screwdriver),
    "notscrew": ((1, 1), lambda c: (screwdriver(c), forbidden(c))),
    "color": ((1, 30), brush),
    "notcolor": ((1, 30), lambda c: (brush(c), forbidden(c))),
}


def rows(canvas, test):
    # Bottom-up rows of 32 bits, most significant bit first.
    out = b""
    for y in reversed(range(N)):
        bits = 0
        for x in range(N):
            bits = (bits << 1) | (1 if test(canvas.px[y][x]) else 0)
        out += struct.pack(">I", bits)
    return out


def cursor_bytes(canvas, hotspot):
    xor = rows(canvas, lambda v: v == WHITE)
    andmask = rows(canvas, lambda v: v == CLEAR)
    header = struct.pack("<IiiHHIIiiII", 40, N, 2 * N, 1, 1, 0, len(xor) + len(andmask), 0, 0, 2, 0)
    colours = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    image = header + colours + xor + andmask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", N, N, 0, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (hotspot, draw) in CURSORS.items():
        c = Canvas()
        draw(c)
        with open(os.path.join(here, name + ".cur"), "wb") as f:
            f.write(cursor_bytes(c, hotspot))


if __name__ == "__main__":
    main()
