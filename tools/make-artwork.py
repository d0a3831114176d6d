#!/usr/bin/env python3
"""Draws the program's artwork: the logo, the Save and Cancel glyphs and the program icon.

Shapes are signed distance functions sampled at pixel centres, which gives smooth edges without
any drawing library. Standard library only; the output is deterministic.

    tools/make-artwork.py [resources folder]   (default: src/gui/resources)
"""
import math
import os
import struct
import sys
import zlib

# ---- shapes: each returns the signed distance in pixels (negative inside) ----


def rounded_box(x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0), max(qy, 0))
        return outside + min(max(qx, qy), 0) - radius
    return d


def circle(cx, cy, radius):
    return lambda x, y: math.hypot(x - cx, y - cy) - radius


def ring(cx, cy, radius, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - radius) - width / 2


def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py, ex, ey = x - ax, y - ay, bx - ax, by - ay
        h = max(0.0, min(1.0, (px * ex + py * ey) / (ex * ex + ey * ey)))
        return math.hypot(px - ex * h, py - ey * h) - width / 2
    return d


def polygon(points, radius=0.0):
    def d(x, y):
        best = float('inf')
        sign = 1.0
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[i - 1]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            h = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * h, wy - ey * h))
            c1, c2, c3 = y >= ay, y < by, ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                sign = -sign
        return sign * best - radius
    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


# ---- paints: colour at a point, (r, g, b, a) in 0..1 ----


def hex_colour(text, alpha=1.0):
    text = text.lstrip('#')
    return tuple(int(text[i:i + 2], 16) / 255 for i in (0, 2, 4)) + (alpha,)


def solid(text, alpha=1.0):
    colour = hex_colour(text, alpha)
    return lambda x, y: colour


def vertical(top, bottom, y0, y1):
    a, b = hex_colour(top), hex_colour(bottom)

    def paint(x, y):
        t = max(0.0, min(1.0, (y - y0) / (y1 - y0)))
        return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))
    return paint


# ---- canvas ----


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]  # premultiplied

    def fill(self, shape, paint, blur=1.0):
        """Composites paint over the canvas where shape covers it; blur softens the edge."""
        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                coverage = max(0.0, min(1.0, 0.5 - shape(px, py) / blur))
                if coverage <= 0:
                    continue
                r, g, b, a = paint(px, py)
                a *= coverage
                p = self.pixels[y * self.width + x]
                for i, c in enumerate((r * a, g * a, b * a, a)):
                    p[i] = c + p[i] * (1 - a)

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                r, g, b, a = self.pixels[y * self.width + x]
                straight = (r / a, g / a, b / a) if a > 0 else (0, 0, 0)
                rows += bytes(round(max(0.0, min(1.0, c)) * 255) for c in straight + (a,))

        def chunk(kind, data):
            return (struct.pack('>I', len(data)) + kind + data
                    + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))
        header = struct.pack('>IIBBBBB', self.width, self.height, 8, 6, 0, 0, 0)
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
                + chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))


# ---- the pictures ----

SAPPHIRE_TOP, SAPPHIRE_BOTTOM = '#3d7fe0', '#0f3b8c'


def emblem(canvas, x0, y0, size):
    """The program's emblem: a sapphire tile, a magnifying glass with a play mark in its lens."""
    s = size / 100
    X = lambda v: x0 + v * s
    Y = lambda v: y0 + v * s
    tile = rounded_box(X(4), Y(4), X(96), Y(96), 20 * s)
    canvas.fill(rounded_box(X(4), Y(7), X(96), Y(99), 20 * s), solid('#0a2456', 0.35),
                blur=max(1.0, 3 * s))
    canvas.fill(tile, vertical(SAPPHIRE_TOP, SAPPHIRE_BOTTOM, Y(4), Y(96)))
    canvas.fill(subtract(tile, rounded_box(X(2), Y(50), X(98), Y(140), 60 * s)),
                solid('#ffffff', 0.10))
    canvas.fill(segment(X(60), Y(60), X(79), Y(79), 13 * s), solid('#ffffff'))
    canvas.fill(ring(X(44), Y(44), 24 * s, 8 * s), solid('#ffffff'))
    canvas.fill(polygon([(X(37), Y(32)), (X(37), Y(56)), (X(57), Y(44))], 1.5 * s),
                solid('#ffd45a'))


def logo():
    """98 x 55: a wide screen with a play mark and a magnifying glass; the lower rows stay clear
    for the caption that the window draws over them."""
    c = Canvas(98, 55)
    c.fill(rounded_box(13, 4, 79, 42, 7), solid('#0a2456', 0.30), blur=2.5)
    screen = rounded_box(12, 2, 78, 39, 7)
    c.fill(screen, vertical(SAPPHIRE_TOP, SAPPHIRE_BOTTOM, 2, 39))
    c.fill(subtract(screen, rounded_box(0, 21, 98, 70, 30)), solid('#ffffff', 0.12))
    c.fill(polygon([(37, 11), (37, 31), (54, 21)], 1.2), solid('#ffffff'))
    c.fill(segment(80, 33, 88, 41, 5.5), solid('#0a2456'))
    c.fill(circle(74, 27, 10), solid('#ffffff', 0.35))
    c.fill(ring(74, 27, 10, 3.6), solid('#ffd45a'))
    c.fill(ring(74, 27, 10, 3.6), solid('#c9a227', 0.0))
    return c


def save_glyph():
    """24 x 24 floppy disk."""
    c = Canvas(24, 24)
    body = polygon([(2, 2), (18.5, 2), (22, 5.5), (22, 22), (2, 22)], 0.0)
    c.fill(union(body), vertical('#3a6fc8', '#1b448f', 2, 22))
    c.fill(subtract(body, polygon([(3, 3), (18, 3), (21, 6), (21, 21), (3, 21)])),
           solid('#0c2a63', 0.9))
    c.fill(rounded_box(6.5, 2, 16.5, 9, 0.8), vertical('#eef1f5', '#b9c1cc', 2, 9))
    c.fill(rounded_box(12.5, 3.2, 15, 7.8, 0.4), solid('#1b448f'))
    c.fill(rounded_box(5, 12, 19, 21, 1.0), solid('#f7f9fc'))
    for y in (14.8, 17.6):
        c.fill(segment(7, y, 17, y, 1.0), solid('#7f9cc9'))
    return c


def cancel_glyph():
    """18 x 18 red cross."""
    c = Canvas(18, 18)
    cross = union(segment(4.2, 4.2, 13.8, 13.8, 3.8), segment(13.8, 4.2, 4.2, 13.8, 3.8))
    c.fill(lambda x, y: cross(x - 0.4, y - 0.8), solid('#5a0000', 0.30), blur=1.6)
    c.fill(cross, vertical('#ef5350', '#b71c1c', 3, 15))
    return c


def icon(size):
    c = Canvas(size, size)
    emblem(c, 0, 0, size)
    return c


def icon_svg():
    return '''<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 100 100">
  <defs>
    <linearGradient id="sapphire" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{top}"/>
      <stop offset="1" stop-color="{bottom}"/>
    </linearGradient>
  </defs>
  <rect x="4" y="7" width="92" height="92" rx="20" fill="#0a2456" fill-opacity="0.35"/>
  <rect x="4" y="4" width="92" height="92" rx="20" fill="url(#sapphire)"/>
  <line x1="60" y1="60" x2="79" y2="79" stroke="#ffffff" stroke-width="13" stroke-linecap="round"/>
  <circle cx="44" cy="44" r="24" fill="none" stroke="#ffffff" stroke-width="8"/>
  <path d="M37 32 L37 56 L57 44 Z" fill="#ffd45a" stroke="#ffd45a" stroke-width="3"
        stroke-linejoin="round"/>
</svg>
'''.format(top=SAPPHIRE_TOP, bottom=SAPPHIRE_BOTTOM)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), '..', 'src', 'resources')
    outputs = {
        'images/logo.png': logo(),
        'images/save.png': save_glyph(),
        'images/cancel.png': cancel_glyph(),
    }
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        outputs['icons/korvelo-%d.png' % size] = icon(size)
    for name, canvas in outputs.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(canvas.png())
    with open(os.path.join(root, 'icons', 'korvelo.svg'), 'w') as f:
        f.write(icon_svg())


if __name__ == '__main__':
    main()
