#!/usr/bin/env python3
"""Draws Orvane's icon: a stopwatch whose face holds a small level chart.

Writes one 32x32, 24-bit image as an .ico file to the path given, or the
same picture as a PNG with a transparent background when the path ends in
.png (the Linux build's window and desktop icon). The picture is computed
from geometry alone, so every run writes the same bytes. Only the standard
library is used.
"""
import math
import struct
import sys
import zlib

SIZE = 32
CENTRE_X, CENTRE_Y = 15.5, 17.5
RADIUS = 12.5

CASE = (40, 40, 48)
RIM = (150, 156, 170)
FACE = (250, 250, 240)
HAND = (200, 40, 40)
BARS = (40, 170, 60)
TICK = (60, 60, 70)


def pixel(x, y):
    """Colour of one pixel, or None where the icon is transparent."""
    px, py = x + 0.5, y + 0.5
    dx, dy = px - CENTRE_X, py - CENTRE_Y
    distance = math.hypot(dx, dy)

    # The crown and its button above the case.
    if 13 <= x <= 18 and 1 <= y <= 2:
        return RIM
    if 14 <= x <= 17 and 3 <= y <= 4:
        return CASE
    # The side button at one o'clock.
    if 24 <= x <= 26 and 5 <= y <= 7 and x - 24 + (7 - y) <= 3:
        return RIM

    if distance > RADIUS + 0.5:
        return None
    if distance > RADIUS - 1.0:
        return CASE
    if distance > RADIUS - 2.5:
        return RIM

    # Level bars rising from the bottom of the face, like the chart.
    heights = [3, 5, 8, 6, 9, 4, 7, 3]
    left = 8
    if 19 <= y <= 24 + 1 and left <= x < left + 2 * len(heights) and (x - left) % 2 == 0:
        height = heights[(x - left) // 2]
        if y > 25 - height // 2 - 1:
            return BARS

    # Twelve ticks around the face.
    angle = math.degrees(math.atan2(dx, -dy)) % 360
    if distance > RADIUS - 4.5 and min(angle % 30, 30 - angle % 30) < 6:
        return TICK

    # The hand, pointing at two o'clock, and its hub.
    hand_angle = math.radians(60)
    ux, uy = math.sin(hand_angle), -math.cos(hand_angle)
    along = dx * ux + dy * uy
    across = abs(dx * uy - dy * ux)
    if -1.0 <= along <= RADIUS - 4.0 and across <= 0.9:
        return HAND
    if distance <= 1.6:
        return HAND
    return FACE


def icon_bytes():
    rows = []
    mask_rows = []
    # Device-independent bitmaps run bottom-up.
    for y in reversed(range(SIZE)):
        row = bytearray()
        mask = 0
        for x in range(SIZE):
            colour = pixel(x, y)
            if colour is None:
                row += bytes((0, 0, 0))
                mask |= 1 << (SIZE - 1 - x)
            else:
                r, g, b = colour
                row += bytes((b, g, r))
        rows.append(bytes(row))
        mask_rows.append(struct.pack(">I", mask))
    xor = b"".join(rows)
    and_mask = b"".join(mask_rows)

    header = struct.pack(
        "<IiiHHIIiiII",
        40,            # biSize
        SIZE,          # biWidth
        SIZE * 2,      # biHeight: colour image and mask together
        1,             # biPlanes
        24,            # biBitCount
        0,             # biCompression: BI_RGB
        len(xor) + len(and_mask),
        0, 0, 0, 0)
    image = header + xor + and_mask

    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def png_bytes():
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)  # no filter
        for x in range(SIZE):
            colour = pixel(x, y)
            raw += bytes((0, 0, 0, 0)) if colour is None else bytes((*colour, 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: make_icon.py OUTPUT.ico|OUTPUT.png\n")
        return 2
    as_png = sys.argv[1].endswith(".png")
    with open(sys.argv[1], "wb") as out:
        out.write(png_bytes() if as_png else icon_bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
