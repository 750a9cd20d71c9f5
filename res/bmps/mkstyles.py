#!/usr/bin/env python3
"""Draws the pictures of the control styles and the picture of a new bitmap
object, and writes them as 24-bit .bmp files beside this script. Where a
style shows the control's colour the picture holds the style's key colour:
palette green for faders, knobs and buttons, cyan for the step buttons, pure
red for the LEDs; the missing-style and status-button pictures are copied as
drawn. Run it again after changing a drawing; the .bmp files are kept in the
tree so a build needs no Python."""
import os

from mkbmps import write_bmp

GREEN = (0, 255, 0)
CYAN = (0, 255, 255)
RED = (255, 0, 0)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
LIGHT = (224, 224, 224)
GREY = (160, 160, 160)
DARK = (96, 96, 96)
SLOT = (32, 32, 32)


def canvas(w, h, colour=WHITE):
    return [[colour] * w for _ in range(h)]


def fill(px, l, t, r, b, colour):
    """Fills l..r-1, t..b-1."""
    for y in range(max(t, 0), min(b, len(px))):
        for x in range(max(l, 0), min(r, len(px[0]))):
            px[y][x] = colour


def bevel(px, l, t, r, b, top_left, bottom_right, width=1):
    for i in range(width):
        fill(px, l + i, t + i, r - i, t + i + 1, top_left)
        fill(px, l + i, t + i, l + i + 1, b - i, top_left)
        fill(px, l + i, b - i - 1, r - i, b - i, bottom_right)
        fill(px, r - i - 1, t + i, r - i, b - i, bottom_right)


def disc(px, cx, cy, radius, colour):
    for y in range(len(px)):
        for x in range(len(px[0])):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius * radius:
                px[y][x] = colour


def turned(px):
    """The picture turned a quarter: a vertical part becomes a horizontal one
    with its top on the right."""
    h, w = len(px), len(px[0])
    return [[px[h - 1 - x][y] for x in range(h)] for y in range(w)]


def track(w, h):
    """A fader track: the control's colour with a dark slot down the middle
    and ticks every tenth of the travel."""
    px = canvas(w, h, GREEN)
    bevel(px, 0, 0, w, h, DARK, LIGHT)
    mid = w // 2
    fill(px, mid - 1, 3, mid + 1, h - 3, SLOT)
    for i in range(11):
        y = 4 + (h - 9) * i // 10
        fill(px, 2, y, mid - 3, y + 1, BLACK)
        fill(px, mid + 3, y, w - 2, y + 1, BLACK)
    return px


def cap(w, h):
    """A fader cap: grey, raised, with a line in the control's colour."""
    px = canvas(w, h, GREY)
    bevel(px, 0, 0, w, h, LIGHT, SLOT)
    fill(px, 1, h // 2 - 1, w - 1, h // 2 + 1, GREEN)
    return px


def knob(size):
    px = canvas(size, size, WHITE)
    c = size / 2
    disc(px, c, c, c - 0.5, SLOT)
    disc(px, c, c, c - 2, GREEN)
    return px


def button(w, h, state):
    """state 'x' pressed (sunk), '0' off (raised, dark lamp), '1' on (raised,
    lit lamp); the face takes the control's colour."""
    px = canvas(w, h, GREEN)
    if state == 'x':
        bevel(px, 0, 0, w, h, SLOT, LIGHT, 2)
    else:
        bevel(px, 0, 0, w, h, LIGHT, SLOT, 2)
    lamp = BLACK if state == '0' else (255, 255, 128) if state == '1' else DARK
    lw, lh = max(w // 4, 3), max(h // 6, 2)
    fill(px, (w - lw) // 2, 4, (w + lw) // 2, 4 + lh, lamp)
    return px


def step(w, h, up, pressed):
    """A step button: a face in the control's colour (cyan key) with an arrow."""
    px = canvas(w, h, CYAN)
    if pressed:
        bevel(px, 0, 0, w, h, SLOT, LIGHT)
    else:
        bevel(px, 0, 0, w, h, LIGHT, SLOT)
    rows = h - 6
    for i in range(rows):
        half = i * (w // 2 - 3) // max(rows - 1, 1)
        y = 3 + i if up else h - 4 - i
        fill(px, w // 2 - half - 1, y, w // 2 + half + 1, y + 1, BLACK)
    return px


def led(on):
    """The lamp shows the control's colour (red key) when on; off, only its
    rim does."""
    px = canvas(14, 14, WHITE)
    disc(px, 7, 7, 6.5, SLOT)
    disc(px, 7, 7, 5.5, RED)
    if not on:
        disc(px, 7, 7, 4, DARK)
    else:
        fill(px, 4, 4, 6, 6, WHITE)
    return px


def error_picture():
    px = canvas(32, 32, WHITE)
    bevel(px, 0, 0, 32, 32, BLACK, BLACK)
    for i in range(3, 29):
        fill(px, i - 1, i, i + 2, i + 1, RED)
        fill(px, 30 - i, i, 33 - i, i + 1, RED)
    return px


STATUS_COLOURS = [(64, 64, 64), (0, 0, 160), (0, 128, 160), (0, 160, 64), (128, 160, 0),
                  (224, 192, 0), (224, 128, 0), (224, 64, 0), (192, 0, 0)]


def status(n):
    """Status button n: its own face colour and n marks, so each step differs."""
    px = canvas(32, 20, STATUS_COLOURS[n])
    bevel(px, 0, 0, 32, 20, LIGHT, SLOT, 2)
    for i in range(n):
        fill(px, 4 + 3 * i, 14, 6 + 3 * i, 16, WHITE)
    return px


def default_picture():
    """A new bitmap object's picture: a small landscape in a frame."""
    px = canvas(48, 48, (160, 200, 255))
    fill(px, 0, 32, 48, 48, (64, 160, 64))
    disc(px, 36, 12, 6, (255, 224, 64))
    for i in range(16):
        fill(px, 12 - i, 16 + i, 14 + i, 17 + i, (128, 112, 96))
    bevel(px, 0, 0, 48, 48, BLACK, BLACK)
    return px


def pictures():
    p = {
        # Vertical faders: caps narrower than their tracks; 2/3 track.
        'normfade.bmp': track(20, 120),
        'normknob.bmp': cap(16, 10),
        '23fade.bmp': track(20, 80),
        'grphfade.bmp': track(16, 100),
        'grphknob.bmp': cap(12, 8),
        'grphfadn.bmp': track(12, 100),
        'grphknon.bmp': cap(8, 8),
        'knob.bmp': knob(40),
        'knobtiny.bmp': knob(20),
        'buttonx.bmp': button(40, 24, 'x'),
        'button0.bmp': button(40, 24, '0'),
        'button1.bmp': button(40, 24, '1'),
        'desk.bmp': button(24, 16, 'x'),
        'desk0.bmp': button(24, 16, '0'),
        'desk1.bmp': button(24, 16, '1'),
        'sbutx.bmp': button(30, 30, 'x'),
        'sbut0.bmp': button(30, 30, '0'),
        'sbut1.bmp': button(30, 30, '1'),
        'sbutxs.bmp': button(20, 20, 'x'),
        'sbut0s.bmp': button(20, 20, '0'),
        'sbut1s.bmp': button(20, 20, '1'),
        'incbttn0.bmp': step(16, 12, True, False),
        'incbttn1.bmp': step(16, 12, True, True),
        'decbttn0.bmp': step(16, 12, False, False),
        'decbttn1.bmp': step(16, 12, False, True),
        'incbttn2.bmp': step(32, 12, True, False),
        'incbttn3.bmp': step(32, 12, True, True),
        'decbttn2.bmp': step(32, 12, False, False),
        'decbttn3.bmp': step(32, 12, False, True),
        'ledoff.bmp': led(False),
        'ledon.bmp': led(True),
        'error.bmp': error_picture(),
        'default.bmp': default_picture(),
    }
    # The horizontal faders are the vertical ones turned.
    p['hfade.bmp'] = turned(p['normfade.bmp'])
    p['h23fade.bmp'] = turned(p['23fade.bmp'])
    p['hknob.bmp'] = turned(p['normknob.bmp'])
    for n in range(9):
        p['statbut%d.bmp' % n] = status(n)
    return p


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, px in pictures().items():
        write_bmp(os.path.join(here, name), px)


if __name__ == '__main__':
    main()
