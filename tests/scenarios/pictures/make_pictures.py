#!/usr/bin/env python3
"""Writes the pictures the photo scenarios choose (python 3 standard library).

photo640x480.png  a 640 x 480 photo-like gradient (too large for a handheld
                  record at full size)
photo100x100.png  a 100 x 100 picture (kept at full size on the handheld)
photo             the 100 x 100 picture under a name without an extension
picture.gif       a name with an extension the sheet does not accept
broken.jpg        a JPEG name on bytes that are not a picture
The generated files are committed; run this again only to change them.

portrait.jpg is not written here: a 640 x 480 JPEG written by the image kit (red
on its left third) with an EXIF segment of orientation 6 inserted after its
start marker, as a phone writes a photo taken upright: shown upright it is
480 x 640 with the red on top. phone.heic and phone.webp are 320 x 240
pictures written with libheif (HEVC) and libwebp (lossy) through the image
kit tests' sample writers (tests/imagekit/sample_files.cpp).

album640x480.jpg and album300x600.jpg are not written here either: JPEGs (quality
80) written by the image kit's save_jpeg from a gradient with a soft oval in the
middle, as the program stores photos; the photo album scenario shows them.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            line.extend(pixel(x, y))
        # Filter "Sub": each byte less the one three to its left.
        rows.append(1)
        rows.extend((line[i] - (line[i - 3] if i >= 3 else 0)) & 0xff for i in range(len(line)))
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) +
            chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b''))


def gradient(width, height):
    def pixel(x, y):
        return (x * 255 // (width - 1), y * 255 // (height - 1), (x + y) * 255 // (width + height - 2))
    return pixel


def write(name, data):
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)


write('photo640x480.png', png(640, 480, gradient(640, 480)))
small = png(100, 100, gradient(100, 100))
write('photo100x100.png', small)
write('photo', small)
write('picture.gif', b'GIF89a\x01\x00\x01\x00\x00\x00\x00;')
write('broken.jpg', b'this is not a picture\n')
