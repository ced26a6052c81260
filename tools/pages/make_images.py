#!/usr/bin/env python3
"""Draws the pictures of the page frame into src/pages/IMAGE/.

Flat white symbols on the frame blue, drawn with 4x4 supersampling and
written as PNG with the standard library; the home picture of the menu bar
is a JPEG, made from a PPM with cjpeg (Debian: libjpeg-turbo-progs).
The generated files are committed, so building the program needs neither.

Usage: tools/pages/make_images.py [output folder]
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SS = 4  # samples per pixel along each axis

BLUE = (0x33, 0x66, 0x99, 255)
FACE = (0x40, 0x77, 0xAD, 255)
FACE_TOP = (0x52, 0x87, 0xBC, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    def __init__(self, width, height, fill=CLEAR):
        self.w, self.h = width, height
        self.sw, self.sh = width * SS, height * SS
        self.px = [list(fill) for _ in range(self.sw * self.sh)]

    def paint(self, inside, colour, box=None):
        """Sets every sample whose centre (in pixel units) satisfies inside(x, y)."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        sx0, sy0 = max(0, int(x0 * SS) - 1), max(0, int(y0 * SS) - 1)
        sx1, sy1 = min(self.sw, int(math.ceil(x1 * SS)) + 1), min(self.sh, int(math.ceil(y1 * SS)) + 1)
        for sy in range(sy0, sy1):
            y = (sy + 0.5) / SS
            row = sy * self.sw
            for sx in range(sx0, sx1):
                x = (sx + 0.5) / SS
                if inside(x, y):
                    self.px[row + sx] = list(colour)

    # ----- shapes (coordinates in pixels)
    def rect(self, x0, y0, x1, y1, colour):
        self.paint(lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, (x0, y0, x1, y1))

    def vgradient(self, top, bottom):
        for sy in range(self.sh):
            t = sy / max(1, self.sh - 1)
            c = [round(top[i] + (bottom[i] - top[i]) * t) for i in range(4)]
            for sx in range(self.sw):
                self.px[sy * self.sw + sx] = list(c)

    def hgradient(self, left, right):
        for sx in range(self.sw):
            t = sx / max(1, self.sw - 1)
            c = [round(left[i] + (right[i] - left[i]) * t) for i in range(4)]
            for sy in range(self.sh):
                self.px[sy * self.sw + sx] = list(c)

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            hit = False
            n = len(points)
            for i in range(n):
                ax, ay = points[i]
                bx, by = points[(i + 1) % n]
                if (ay > y) != (by > y):
                    cx = ax + (y - ay) * (bx - ax) / (by - ay)
                    if x < cx:
                        hit = not hit
            return hit

        self.paint(inside, colour, (min(xs), min(ys), max(xs), max(ys)))

    def circle(self, cx, cy, r, colour):
        self.paint(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, colour,
                   (cx - r, cy - r, cx + r, cy + r))

    def ring(self, cx, cy, r, width, colour):
        inner, outer = r - width / 2, r + width / 2
        self.paint(lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer,
                   colour, (cx - outer, cy - outer, cx + outer, cy + outer))

    def line(self, ax, ay, bx, by, width, colour):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9
        half = width / 2

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            px, py = ax + t * dx - x, ay + t * dy - y
            return px * px + py * py <= half * half

        self.paint(inside, colour, (min(ax, bx) - half, min(ay, by) - half,
                                    max(ax, bx) + half, max(ay, by) + half))

    # ----- output
    def pixels(self):
        """Averages the samples of every pixel: rows of (r, g, b, a)."""
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                tr = tg = tb = ta = 0
                for sy in range(y * SS, y * SS + SS):
                    base = sy * self.sw
                    for sx in range(x * SS, x * SS + SS):
                        r, g, b, a = self.px[base + sx]
                        tr += r * a
                        tg += g * a
                        tb += b * a
                        ta += a
                if ta:
                    row.append((round(tr / ta), round(tg / ta), round(tb / ta), round(ta / (SS * SS))))
                else:
                    row.append((0, 0, 0, 0))
            out.append(row)
        return out


def write_png(path, canvas):
    rows = canvas.pixels()
    opaque = all(p[3] == 255 for row in rows for p in row)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b, a in row:
            raw.extend((r, g, b) if opaque else (r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 2 if opaque else 6, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', header))
        f.write(chunk(b'IDAT', zlib.compress(bytes(raw), 9)))
        f.write(chunk(b'IEND', b''))


def write_jpeg(path, canvas, quality=92):
    cjpeg = shutil.which('cjpeg')
    if not cjpeg:
        sys.exit('cjpeg is needed for %s (Debian package libjpeg-turbo-progs)' % path)
    rows = canvas.pixels()
    with tempfile.NamedTemporaryFile(suffix='.ppm', delete=False) as tmp:
        tmp.write(b'P6\n%d %d\n255\n' % (canvas.w, canvas.h))
        for row in rows:
            for r, g, b, _ in row:
                tmp.write(bytes((r, g, b)))
        name = tmp.name
    try:
        with open(path, 'wb') as out:
            subprocess.run([cjpeg, '-quality', str(quality), '-optimize', name], stdout=out, check=True)
    finally:
        os.unlink(name)


# ---------------------------------------------------------------- pictures

def button(draw, size=32):
    """A button face: the frame blue with a lighter top, a white symbol."""
    c = Canvas(size, size)
    c.vgradient(FACE_TOP, FACE)
    draw(c)
    return c


def new_symbol(c):
    c.polygon([(9, 5), (19, 5), (24, 10), (24, 27), (9, 27)], WHITE)
    c.polygon([(19, 5), (19, 10), (24, 10)], FACE_TOP)
    c.line(19, 5, 19, 10.5, 1.2, FACE)
    c.line(18.5, 10, 24, 10, 1.2, FACE)
    c.rect(15.5, 13, 18, 24, BLUE)
    c.rect(11.5, 17.25, 22, 19.75, BLUE)


def save_symbol(c):
    c.polygon([(7, 6), (22, 6), (26, 10), (26, 26), (7, 26)], WHITE)
    c.rect(11, 6, 21, 12.5, FACE)
    c.rect(17.5, 7.5, 19.5, 11, WHITE)
    c.rect(10, 16, 23, 26, FACE)
    c.rect(12, 19, 21, 20.2, WHITE)
    c.rect(12, 22, 21, 23.2, WHITE)


def first_symbol(c):
    c.rect(8, 8, 11, 24, WHITE)
    c.polygon([(23, 8), (23, 24), (12, 16)], WHITE)


def prev_symbol(c):
    c.polygon([(21, 8), (21, 24), (10, 16)], WHITE)


def next_symbol(c):
    c.polygon([(11, 8), (11, 24), (22, 16)], WHITE)


def last_symbol(c):
    c.polygon([(9, 8), (9, 24), (20, 16)], WHITE)
    c.rect(21, 8, 24, 24, WHITE)


def delete_symbol(c):
    c.rect(13, 5, 19, 7.5, WHITE)
    c.rect(8, 7.5, 24, 10, WHITE)
    c.polygon([(9.5, 11.5), (22.5, 11.5), (21, 27), (11, 27)], WHITE)
    for x in (13, 16, 19):
        c.line(x, 14, x, 24.5, 1.4, FACE)


def cancel_symbol(c):
    c.line(9, 9, 23, 23, 3.4, WHITE)
    c.line(23, 9, 9, 23, 3.4, WHITE)


def magnifier(c):
    c.ring(14, 14, 7, 2.6, WHITE)
    c.line(19.2, 19.2, 25.5, 25.5, 3.6, WHITE)


def search_symbol(c):
    magnifier(c)


def magplus_symbol(c):
    magnifier(c)
    c.line(10.5, 14, 17.5, 14, 2, WHITE)
    c.line(14, 10.5, 14, 17.5, 2, WHITE)


def magminus_symbol(c):
    magnifier(c)
    c.line(10.5, 14, 17.5, 14, 2, WHITE)


def browse_symbol(c):
    c.polygon([(6, 9), (13, 9), (15, 11), (26, 11), (26, 25), (6, 25)], WHITE)
    c.rect(6, 14, 26, 15.2, FACE)


def clear_symbol(c):
    c.polygon([(7, 19), (17, 9), (25, 17), (15, 27)], WHITE)
    c.line(11.2, 14.8, 19.2, 22.8, 1.6, FACE)
    c.rect(15, 26, 26, 27.5, WHITE)


def home_picture():
    c = Canvas(26, 22, BLUE)
    c.polygon([(13, 3), (2.5, 11.5), (5, 11.5), (13, 5.5), (21, 11.5), (23.5, 11.5)], WHITE)
    c.polygon([(13, 6.5), (6.5, 11.5), (6.5, 19.5), (19.5, 19.5), (19.5, 11.5)], WHITE)
    c.rect(11.2, 13.5, 14.8, 19.5, BLUE)
    c.rect(17, 4.5, 19, 8.5, WHITE)
    return c


def line_picture():
    c = Canvas(600, 2)
    c.hgradient((0x33, 0x66, 0x99, 255), (0x33, 0x66, 0x99, 0))
    return c


def background_picture():
    c = Canvas(8, 160)
    c.vgradient((0xDD, 0xE7, 0xF1, 255), (0xF4, 0xF7, 0xFA, 255))
    return c


def dropdown_picture():
    c = Canvas(10, 6)
    c.polygon([(0.5, 0.5), (9.5, 0.5), (5, 5.5)], WHITE)
    return c


BUTTONS = {
    'new.png': new_symbol,
    'save.png': save_symbol,
    'first.png': first_symbol,
    'prev.png': prev_symbol,
    'next.png': next_symbol,
    'last.png': last_symbol,
    'delete.png': delete_symbol,
    'cancel.png': cancel_symbol,
    'search.png': search_symbol,
    'browse.png': browse_symbol,
    'magplus.png': magplus_symbol,
    'magminus.png': magminus_symbol,
    'clear.png': clear_symbol,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'src', 'pages', 'IMAGE')
    os.makedirs(out, exist_ok=True)
    # Resource names are upper case; pages refer to them in any case.
    for name, draw in BUTTONS.items():
        write_png(os.path.join(out, name.upper()), button(draw))
    write_png(os.path.join(out, 'LINE.PNG'), line_picture())
    write_png(os.path.join(out, 'BACKGROUND.PNG'), background_picture())
    write_png(os.path.join(out, 'DROPDOWN.PNG'), dropdown_picture())
    write_jpeg(os.path.join(out, 'LHOME.JPG'), home_picture())


if __name__ == '__main__':
    main()
