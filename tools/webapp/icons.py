#!/usr/bin/env python3
"""Draws the app's home-screen icons from the game's own colours.

    icons.py PALETTE.json OUT_FOLDER

Writes icon-192.png, icon-512.png (the whole square is the picture) and
icon-maskable-512.png (the picture inside the middle 70 %, so that any mask
a launcher cuts, a circle included, keeps all of it). The picture is a
parking lot seen from above, three vehicles in play colours leaving it.
Shapes are signed distances, so edges are smooth at any size; the PNG is
written by hand (zlib), so nothing beyond python3 is needed.
"""
import json
import math
import os
import struct
import sys
import zlib

BACKGROUND = '#CCE6F5'  # the page's own background and theme colour


def rgb(hex_colour):
    h = hex_colour.lstrip('#')
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def rounded_box(px, py, cx, cy, hw, hh, r, angle=0.0):
    """Signed distance (negative inside) from a point to a rounded box."""
    dx, dy = px - cx, py - cy
    if angle:
        c, s = math.cos(angle), math.sin(angle)
        dx, dy = c * dx + s * dy, -s * dx + c * dy
    qx, qy = abs(dx) - hw + r, abs(dy) - hh + r
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def scene(palette):
    """The picture as (colour, shape) layers in a unit square, back to front."""
    play = {k: rgb(v['color']) for k, v in palette['play'].items()}
    mat = {k: rgb(v) for k, v in palette['materials'].items()}
    layers = [
        (mat['Lot'], lambda x, y: rounded_box(x, y, 0.5, 0.5, 0.40, 0.40, 0.09)),
    ]
    # The slot lines of the lot.
    for i in range(4):
        lx = 0.2 + i * 0.2
        layers.append((mat['LotEdge'], lambda x, y, lx=lx: rounded_box(x, y, lx, 0.30, 0.012, 0.13, 0.012)))
    # Three vehicles: the roof, the windscreen and a body in its play colour.
    vehicles = [(0.30, 0.35, 0.0, play['Red']), (0.70, 0.36, 0.0, play['Blue']), (0.50, 0.66, math.pi / 2, play['Yellow'])]
    for cx, cy, a, colour in vehicles:
        hw, hh = (0.085, 0.15)
        layers.append((mat['Tyre'], lambda x, y, cx=cx, cy=cy, a=a: rounded_box(x, y, cx, cy, hw + 0.012, hh - 0.02, 0.02, a)))
        layers.append((colour, lambda x, y, cx=cx, cy=cy, a=a: rounded_box(x, y, cx, cy, hw, hh, 0.05, a)))
        # The windscreen towards the front (up for the parked two, right for the leaving one).
        fx, fy = (cx, cy - 0.06) if not a else (cx + 0.06, cy)
        layers.append((mat['Glass'], lambda x, y, fx=fx, fy=fy, a=a: rounded_box(x, y, fx, fy, 0.06, 0.035, 0.02, a)))
        rx, ry = (cx, cy + 0.05) if not a else (cx - 0.05, cy)
        layers.append((mat['Roof'], lambda x, y, rx=rx, ry=ry, a=a: rounded_box(x, y, rx, ry, 0.055, 0.045, 0.02, a)))
    return layers


def draw(size, palette, inset):
    """RGB rows: the background, then every layer blended by its coverage."""
    back = rgb(BACKGROUND)
    pixels = [[list(back) for _ in range(size)] for _ in range(size)]
    scale = size * (1 - 2 * inset)
    offset = size * inset
    for colour, shape in scene(palette):
        for py in range(size):
            y = (py + 0.5 - offset) / scale
            row = pixels[py]
            for px in range(size):
                x = (px + 0.5 - offset) / scale
                d = shape(x, y) * scale  # in pixels
                if d >= 0.5:
                    continue
                cover = 1.0 if d <= -0.5 else 0.5 - d
                p = row[px]
                for c in range(3):
                    p[c] += (colour[c] - p[c]) * cover
    return pixels


def png(pixels):
    size = len(pixels)
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for p in row:
            raw.extend(int(round(min(255, max(0, v)))) for v in p)

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: icons.py PALETTE.json OUT_FOLDER')
    try:
        with open(sys.argv[1], encoding='utf-8') as f:
            palette = json.load(f)
    except (OSError, ValueError) as e:
        sys.exit('icons.py: %s: %s' % (sys.argv[1], e))
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    # The plain icons fill their square; a maskable one keeps to the safe middle.
    big = draw(512, palette, 0.0)
    for name, pixels in (('icon-512.png', big), ('icon-192.png', draw(192, palette, 0.0)),
                         ('icon-maskable-512.png', draw(512, palette, 0.15))):
        tmp = os.path.join(out, name + '.tmp')
        with open(tmp, 'wb') as f:
            f.write(png(pixels))
        os.replace(tmp, os.path.join(out, name))


if __name__ == '__main__':
    main()
