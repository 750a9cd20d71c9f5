#!/usr/bin/env python3
"""Draws the eight pictures of the device-library tree and writes each as a
16 x 16, 16-colour .bmp file with a monochrome mask beside it (white in the
mask is transparent, and the picture is black there). Run it again after
changing a drawing; the .bmp files are kept in the tree so a build needs no
Python."""
import os
import struct

# The sixteen colours of the standard palette and the letters that draw them;
# '.' is transparent.
PALETTE = [
    ('k', (0, 0, 0)), ('m', (128, 0, 0)), ('e', (0, 128, 0)), ('o', (128, 128, 0)),
    ('n', (0, 0, 128)), ('u', (128, 0, 128)), ('t', (0, 128, 128)), ('g', (192, 192, 192)),
    ('d', (128, 128, 128)), ('r', (255, 0, 0)), ('G', (0, 255, 0)), ('y', (255, 255, 0)),
    ('b', (0, 0, 255)), ('p', (255, 0, 255)), ('c', (0, 255, 255)), ('w', (255, 255, 255)),
]
INDEX = {c: i for i, (c, _) in enumerate(PALETTE)}

PICTURES = {
    'open': [
        "................",
        "................",
        ".kkkk...........",
        "kyyyyk..........",
        "kyyyyykkkkkkk...",
        "kywwwwwwwwwwyk..",
        "kyw..kkkkkkkkkkk",
        "kyw.kyyyyyyyyyok",
        "kywkyyyyyyyyyok.",
        "kykyyyyyyyyyyok.",
        "kkyyyyyyyyyyok..",
        "kyyyyyyyyyyyok..",
        "kooooooooooook..",
        "kkkkkkkkkkkkk...",
        "................",
        "................",
    ],
    'closed': [
        "................",
        "................",
        "..kkkkk.........",
        ".kyyyyyk........",
        "kyyyyyyykkkkkkk.",
        "kywwwwwwwwwwwwok",
        "kywyyyyyyyyyyyok",
        "kywyyyyyyyyyyyok",
        "kywyyyyyyyyyyyok",
        "kywyyyyyyyyyyyok",
        "kywyyyyyyyyyyyok",
        "kywyyyyyyyyyyyok",
        "kyoooooooooooook",
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
    ],
    'standard': [
        "................",
        "................",
        "................",
        "kkkkkkkkkkkkkkkk",
        "kwwwwwwwwwwwwwgk",
        "kwggggggggggggdk",
        "kwgkkgggggkkggdk",
        "kwkwdkgggkwdkgdk",
        "kwkddkgggkddkgdk",
        "kwgkkgggggkkggdk",
        "kwggggggGgggggdk",
        "kgddddddddddddd k".replace(' ', ''),
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
        "................",
    ],
    'deluxe': [
        "................",
        "...........y....",
        "..........yyy...",
        "kkkkkkkyyyyyyyyy",
        "kwwwwwwwyyyyyyyk",
        "kwggggggyyyyygdk",
        "kwgkkggyyykyyydk",
        "kwkwdkgyygkkyydk",
        "kwkddkgyggkkgydk",
        "kwgkkgggggkkggdk",
        "kwggggggrgggggdk",
        "kgdddddddddddddk",
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
        "................",
    ],
    'options': [
        "................",
        "............ee..",
        "............Ge..",
        "kkkkkkkkkeeeGeee",
        "kwwwwwwwweGGGGGe",
        "kwggggggeeeeGeee",
        "kwgkkgggggkkGegk",
        "kwkwdkgggkwdeedk",
        "kwkddkgggkddkgdk",
        "kwgkkgggggkkggdk",
        "kwggggggbgggggdk",
        "kgdddddddddddddk",
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
        "................",
    ],
    'view': [
        "................",
        "kkkkkkkkkkkkkkkk",
        "knnnnnnnnnnnwgwk",
        "knnnnnnnnnnnwgwk",
        "kkkkkkkkkkkkkkkk",
        "kwwwwwwwwwwwwwwk",
        "kwkkkwwwwwwkkkwk",
        "kwkdkwwwwwwkdkwk",
        "kwkkkkkkkkkkkkwk",
        "kwwwwwwkwwwwwwwk",
        "kwwwwwwkwwwwwwwk",
        "kwwwwkkkkkwwwwwk",
        "kwwwwkdddkwwwwwk",
        "kwwwwkkkkkwwwwwk",
        "kkkkkkkkkkkkkkkk",
        "................",
    ],
    'wiz': [
        "..........y.....",
        "......y..yyy..y.",
        ".......yyyyyyy..",
        "........yyyyy...",
        ".......yyyyyyy..",
        "......y..yyy..y.",
        "........kky.....",
        ".......kwk......",
        "......kwk.......",
        ".....kwk........",
        "....kwk.........",
        "...kuk..........",
        "..kuk...........",
        ".kuk............",
        ".kk.............",
        "................",
    ],
    'extern': [
        "................",
        "............r...",
        "............rr..",
        "kkkkkkkkkkrrrrrk",
        "kwwwwwwwwwrrrrrr",
        "kwgggggggrrrrrrk",
        "kwgkkggggkkgrrdk",
        "kwkwdkgggkwdrgdk",
        "kwkddkgggkddkgdk",
        "kwgkkgggggkkggdk",
        "kwggggggrgggggdk",
        "kgdddddddddddddk",
        "kkkkkkkkkkkkkkkk",
        "................",
        "................",
        "................",
    ],
}


def bmp(width, height, bits, palette, rows):
    """A bottom-up .bmp of the rows (each a list of indexes)."""
    stride = ((width * bits + 31) // 32) * 4
    data = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, v in enumerate(row):
            bit = x * bits
            line[bit // 8] |= v << (8 - bits - bit % 8)
        data += line
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    return header + info + table + bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, rows in PICTURES.items():
        assert len(rows) == 16 and all(len(r) == 16 for r in rows), name
        image = [[INDEX.get(c, 0) for c in r] for r in rows]
        mask = [[1 if c == '.' else 0 for c in r] for r in rows]
        with open(os.path.join(here, name + '.bmp'), 'wb') as f:
            f.write(bmp(16, 16, 4, [rgb for _, rgb in PALETTE], image))
        with open(os.path.join(here, name + 'msk.bmp'), 'wb') as f:
            f.write(bmp(16, 16, 1, [(0, 0, 0), (255, 255, 255)], mask))


if __name__ == '__main__':
    main()
