#!/usr/bin/env python3
"""Renders Orvane's icon from its one source, packaging/icons/orvane.svg.

    make_icon.py OUTPUT.ico            the Windows resource's icon 128: one
                                       32 x 32 image of 24 bits with a 1-bit mask
    make_icon.py OUTPUT.png [SIZE]     a PNG with transparency, SIZE pixels square
                                       (32 unless given)
    make_icon.py --hicolor DIR         DIR/<N>x<N>/apps/orvane.png for every size
                                       of the hicolor theme and
                                       DIR/scalable/apps/orvane.svg

--source FILE renders another drawing instead. The drawing is rasterised by
rsvg-convert (Debian package librsvg2-bin); the rest uses only the standard
library, so the same drawing and renderer give the same bytes.
"""
import argparse
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent / "packaging" / "icons" / "orvane.svg"
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256)
WINDOWS_SIZE = 32
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class IconError(Exception):
    pass


def render_png(source, size):
    """The drawing as an 8-bit RGBA PNG of size x size pixels."""
    renderer = shutil.which("rsvg-convert")
    if renderer is None:
        raise IconError("rsvg-convert is missing: install the Debian package librsvg2-bin")
    result = subprocess.run([renderer, "--format=png", f"--width={size}", f"--height={size}",
                             str(source)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            check=False)
    if result.returncode != 0 or not result.stdout.startswith(PNG_SIGNATURE):
        raise IconError(f"rsvg-convert could not render {source}: "
                        + result.stderr.decode(errors="replace").strip())
    return result.stdout


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_rgba(png):
    """(width, height, rows of RGBA bytes) of a non-interlaced 8-bit RGBA PNG,
    the only kind rsvg-convert writes."""
    if not png.startswith(PNG_SIGNATURE):
        raise IconError("not a PNG")
    pos, header, data = len(PNG_SIGNATURE), None, bytearray()
    while pos + 8 <= len(png):
        length, kind = struct.unpack(">I4s", png[pos:pos + 8])
        body = png[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise IconError("PNG without a header")
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise IconError(f"PNG of depth {depth}, colour type {colour}, interlace {interlace}: "
                        "only 8-bit RGBA without interlace is read")
    raw = zlib.decompress(bytes(data))
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            up_left = previous[i - 4] if i >= 4 else 0
            predictor = (0, left, up, (left + up) // 2, _paeth(left, up, up_left))[kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def ico_bytes(png):
    """A one-image .ico of 24 bits: colour where the picture is at least half
    opaque, the mask elsewhere."""
    size, height, rows = decode_rgba(png)
    if size != height:
        raise IconError(f"icon of {size} x {height} pixels is not square")
    mask_stride = (size + 31) // 32 * 4
    colour_stride = (size * 3 + 3) // 4 * 4
    colour, mask = bytearray(), bytearray()
    # Device-independent bitmaps run bottom-up.
    for row in reversed(rows):
        line, bits = bytearray(), bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = row[4 * x:4 * x + 4]
            if a >= 128:
                line += bytes((b, g, r))
            else:
                line += bytes(3)
                bits[x // 8] |= 0x80 >> (x % 8)
        colour += line + bytes(colour_stride - len(line))
        mask += bits
    image = struct.pack(
        "<IiiHHIIiiII",
        40,              # biSize
        size,            # biWidth
        size * 2,        # biHeight: colour image and mask together
        1,               # biPlanes
        24,              # biBitCount
        0,               # biCompression: BI_RGB
        len(colour) + len(mask),
        0, 0, 0, 0) + bytes(colour) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 24, len(image), 6 + 16)
    return directory + entry + image


def write_hicolor(source, root):
    for size in HICOLOR_SIZES:
        folder = root / f"{size}x{size}" / "apps"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "orvane.png").write_bytes(render_png(source, size))
    folder = root / "scalable" / "apps"
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(source, folder / "orvane.svg")


def main():
    parser = argparse.ArgumentParser(description="Renders Orvane's icon from its SVG source.")
    parser.add_argument("--source", type=Path, default=SOURCE)
    parser.add_argument("--hicolor", type=Path, metavar="DIR")
    parser.add_argument("output", nargs="?", type=Path)
    parser.add_argument("size", nargs="?", type=int, default=WINDOWS_SIZE)
    args = parser.parse_args()
    if (args.hicolor is None) == (args.output is None):
        parser.error("give OUTPUT.ico, OUTPUT.png [SIZE] or --hicolor DIR")
    try:
        if args.hicolor is not None:
            write_hicolor(args.source, args.hicolor)
        elif args.output.suffix == ".ico":
            args.output.write_bytes(ico_bytes(render_png(args.source, WINDOWS_SIZE)))
        elif args.output.suffix == ".png":
            args.output.write_bytes(render_png(args.source, args.size))
        else:
            parser.error("OUTPUT must end in .ico or .png")
    except (IconError, OSError) as e:
        sys.stderr.write(f"make_icon.py: {e}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
