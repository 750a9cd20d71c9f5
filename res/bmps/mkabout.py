#!/usr/bin/env python3
"""Draws the logo of the splash box (tklog.bmp) and the frames of the about
box's animations (about00.bmp ... and, for the hidden box, hap, hep, hip,
hop, hup, hyp, heep and hoop), and writes them as 24-bit .bmp files beside
this script. Run it again after changing a drawing; the .bmp files are kept in
the tree so a build needs no Python."""
import math
import os
import struct

WHITE = (255, 255, 255)


def write_bmp(path, px):
    h = len(px)
    w = len(px[0])
    stride = (w * 3 + 3) & ~3
    rows = b''
    for y in range(h - 1, -1, -1):  # bottom-up
        row = b''.join(struct.pack('<BBB', c[2], c[1], c[0]) for c in px[y])
        rows += row + b'\0' * (stride - len(row))
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    with open(path, 'wb') as f:
        f.write(head + info + rows)


def canvas(w, h, colour=WHITE):
    return [[colour] * w for _ in range(h)]


def disc(px, cx, cy, r, colour):
    for y in range(len(px)):
        for x in range(len(px[0])):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                px[y][x] = colour


def ring(px, cx, cy, r0, r1, colour):
    for y in range(len(px)):
        for x in range(len(px[0])):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if r0 <= d <= r1:
                px[y][x] = colour


def bar(px, cx, cy, length, angle, half_width, colour):
    """A line from the centre at the angle (radians), half_width thick."""
    dx, dy = math.cos(angle), math.sin(angle)
    for y in range(len(px)):
        for x in range(len(px[0])):
            vx, vy = x + 0.5 - cx, y + 0.5 - cy
            t = vx * dx + vy * dy
            if 0 <= t <= length and abs(vx * dy - vy * dx) <= half_width:
                px[y][x] = colour


def hue(n, of, shade=1.0):
    """A saturated colour n of `of` around the colour wheel."""
    h = (n % of) / of * 6
    i = int(h)
    f = h - i
    v = int(255 * shade)
    q = int(v * (1 - f))
    t = int(v * f)
    return [(v, t, 0), (q, v, 0), (0, v, t), (0, q, v), (t, 0, v), (v, 0, q)][i % 6]


def logo():
    """A dark fader knob beside a meter of rising bars: 128 x 64."""
    w, h = 128, 64
    px = canvas(w, h)
    for y in range(6, 58):
        for x in range(14, 18):
            px[y][x] = (96, 96, 96)
    for y in range(24, 32):
        for x in range(6, 26):
            px[y][x] = (0, 0, 128)
    for i in range(8):
        top = 56 - 6 * (i + 1)
        colour = (0, 160, 0) if i < 5 else ((224, 192, 0) if i < 7 else (208, 0, 0))
        for y in range(top, 56):
            for x in range(34 + 11 * i, 42 + 11 * i):
                px[y][x] = colour
    return px


def about_frame(n, count):
    """A sweeping arm over a dial, one step of count per frame: 48 x 48."""
    px = canvas(48, 48)
    ring(px, 24, 24, 19, 22, (0, 0, 128))
    disc(px, 24, 24, 4, (0, 0, 0))
    bar(px, 24, 24, 18, -math.pi / 2 + 2 * math.pi * n / count, 1.6, hue(n, count))
    return px


def hidden_frame(kind, n, count):
    """Small 32 x 32 pictures, each base name its own motion."""
    px = canvas(32, 32)
    c = hue(n, count)
    if kind == 'hap':  # bouncing ball
        disc(px, 16, 8 + 16 * abs(math.sin(math.pi * n / count)), 6, c)
    elif kind == 'hep':  # growing disc
        disc(px, 16, 16, 4 + 10 * n / (count - 1), c)
    elif kind == 'hip':  # spinning bar
        bar(px, 16, 16, 13, 2 * math.pi * n / count, 2, c)
        bar(px, 16, 16, 13, 2 * math.pi * n / count + math.pi, 2, c)
    elif kind == 'hop':  # ball moving left to right
        disc(px, 6 + 20 * n / (count - 1), 16, 5, c)
    elif kind == 'hup':  # pulsing ring
        ring(px, 16, 16, 3 + 3 * n, 6 + 3 * n, c)
    elif kind == 'hyp':  # filling column
        for y in range(31 - 7 * (n + 1), 31):
            for x in range(10, 22):
                px[y][x] = c
    elif kind == 'heep':  # blinking pair
        disc(px, 9, 16, 5, c if n % 2 == 0 else (0, 0, 0))
        disc(px, 23, 16, 5, (0, 0, 0) if n % 2 == 0 else c)
    elif kind == 'hoop':  # orbiting dot
        a = 2 * math.pi * n / count
        ring(px, 16, 16, 11, 12, (128, 128, 128))
        disc(px, 16 + 11.5 * math.cos(a), 16 + 11.5 * math.sin(a), 4, c)
    return px


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    write_bmp(os.path.join(here, 'tklog.bmp'), logo())
    frames = 8
    for n in range(frames):
        write_bmp(os.path.join(here, 'about%02d.bmp' % n), about_frame(n, frames))
    for kind in ('hap', 'hep', 'hip', 'hop', 'hup', 'hyp', 'heep', 'hoop'):
        for n in range(4):
            write_bmp(os.path.join(here, '%s%02d.bmp' % (kind, n)), hidden_frame(kind, n, 4))


if __name__ == '__main__':
    main()
