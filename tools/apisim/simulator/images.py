# SPDX-License-Identifier: MIT
"""Profile images: one 48x48 PNG per user, a colour of its own, written with zlib alone; WebP
for the servers that serve it, made from the PNG with Pillow."""

import colorsys
import io
import struct
import zlib

from PIL import Image

from .data import USERS


def avatar(user_id):
    ids = [u[0] for u in USERS]
    if user_id in ids:
        hue = (ids.index(user_id) * 0.61803398875) % 1.0
    else:
        hue = (zlib.crc32(user_id.encode()) % 1000) / 1000.0
    rgb = tuple(int(c * 255) for c in colorsys.hsv_to_rgb(hue, 0.65, 0.85))
    return png_image(48, 48, rgb)


def png_image(width, height, rgb):
    """A square avatar: solid colour, darker border, lighter disc."""
    r, g, b = rgb
    dark = bytes((r * 3 // 5, g * 3 // 5, b * 3 // 5))
    light = bytes((min(255, r + 70), min(255, g + 70), min(255, b + 70)))
    fill = bytes((r, g, b))
    rows = []
    cx, cy, radius = width / 2, height / 2.4, width / 4.5
    for y in range(height):
        row = bytearray(b"\x00")
        for x in range(width):
            if x < 3 or y < 3 or x >= width - 3 or y >= height - 3:
                row += dark
            elif (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= radius ** 2:
                row += light
            else:
                row += fill
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def webp_image(png):
    """The same picture as WebP (lossless, so a reader can compare the pixels)."""
    output = io.BytesIO()
    Image.open(io.BytesIO(png)).save(output, "WEBP", lossless=True)
    return output.getvalue()
