# Draws the terminal window's icon: a dark screen in a grey case with a
# green prompt. Writes terminal.ico (32x32 and 16x16, 32 bits per pixel).
import struct

def draw(n):
    px = [[(0, 0, 0, 0)] * n for _ in range(n)]
    s = n / 32.0
    def rect(x0, y0, x1, y1, c):
        for y in range(int(y0 * s), int(y1 * s)):
            for x in range(int(x0 * s), int(x1 * s)):
                px[y][x] = c
    grey, dark, green = (192, 192, 192, 255), (16, 24, 16, 255), (0, 220, 0, 255)
    rect(1, 2, 31, 26, (96, 96, 96, 255))
    rect(2, 3, 30, 25, grey)
    rect(4, 5, 28, 23, dark)
    rect(10, 26, 22, 28, (96, 96, 96, 255))
    rect(6, 29, 26, 31, grey)
    # ">" and "_"
    for i in range(4):
        rect(7 + i, 8 + i, 9 + i, 9 + i, green)
        rect(7 + i, 15 - i, 9 + i, 16 - i, green)
    rect(13, 15, 19, 16, green)
    return px

def image(n):
    px = draw(n)
    header = struct.pack('<IiiHHIIiiII', 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b''.join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(px):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + xor + bytes(mask)

images = [image(32), image(16)]
out = struct.pack('<HHH', 0, 1, len(images))
offset = 6 + 16 * len(images)
for n, data in zip((32, 16), images):
    out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
open('terminal.ico', 'wb').write(out + b''.join(images))
