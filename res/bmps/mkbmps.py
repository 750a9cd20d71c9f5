#!/usr/bin/env python3
"""Draws the eight node pictures and writes them as 24-bit .bmp files beside
this script: white surround (the transparent colour), a dark triangle that
points the way the signal flows. The external nodes are 12 x 12; the internal
ones leave half their area to the node number. Run it again after changing a
drawing; the .bmp files are kept in the tree so a build needs no Python."""
import os
import struct

WHITE = (255, 255, 255)
DARK = (0, 0, 0)


def triangle(w, h, box, pointing):
    """Pixels of a w x h picture: the triangle fills box (l, t, r, b, end
    exclusive) pointing 'right' or 'down'."""
    l, t, r, b = box
    px = [[WHITE] * w for _ in range(h)]
    bw, bh = r - l, b - t
    for y in range(t, b):
        for x in range(l, r):
            fx = (x - l + 0.5) / bw
            fy = (y - t + 0.5) / bh
            if pointing == 'right':
                inside = abs(fy - 0.5) <= 0.5 * (1 - fx) + 0.02
            else:
                inside = abs(fx - 0.5) <= 0.5 * (1 - fy) + 0.02
            if inside:
                px[y][x] = DARK
    return px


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


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pictures = {
        # External nodes, on the parent's edge: inputs point into the parent,
        # outputs out of it; 12 x 12 each.
        'wireih.bmp': triangle(12, 12, (2, 1, 11, 11), 'right'),
        'wireiv.bmp': triangle(12, 12, (1, 2, 11, 11), 'down'),
        'wireoh.bmp': triangle(12, 12, (2, 1, 11, 11), 'right'),
        'wireov.bmp': triangle(12, 12, (1, 2, 11, 11), 'down'),
        # Internal nodes: the triangle on the half the number does not use.
        'nodeoh.bmp': triangle(24, 12, (1, 1, 11, 11), 'right'),   # left side
        'nodeov.bmp': triangle(12, 24, (1, 1, 11, 11), 'down'),    # top side
        'nodeih.bmp': triangle(24, 12, (13, 1, 23, 11), 'right'),  # right side
        'nodeiv.bmp': triangle(12, 24, (1, 13, 11, 23), 'down'),   # bottom side
    }
    for name, px in pictures.items():
        write_bmp(os.path.join(here, name), px)


if __name__ == '__main__':
    main()
