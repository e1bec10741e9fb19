"""The test raster's picture of a first paint, for the native and the Wine
tests alike: raster_dump (the program's own drawing code on the test
raster) writes it as a binary PPM, and the regions drawn only with pens and
brushes are compared pixel for pixel with what the real window shows.
Text is left out: the raster does not render fonts."""

import os
import subprocess
import tempfile
from pathlib import Path

REPO = Path(__file__).resolve().parents[3]
# Left of the digits, where nothing but the background is drawn.
BACKGROUND_UNDER_THE_DIGITS = (5, 5, 15, 15)


def raster_dump_path():
    configured = os.environ.get("ORVANE_RASTER_DUMP")
    if configured:
        return Path(configured)
    return REPO / "build" / "native" / "tests" / "rasterdump" / "raster_dump"


def read_ppm(path):
    """(width, height, pixels) of an 8-bit binary PPM, pixels as RGB bytes."""
    data = Path(path).read_bytes()
    fields = data.split(maxsplit=4)
    if len(fields) != 5 or fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError(f"{path} is not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    if len(pixels) != width * height * 3:
        raise AssertionError(f"{path} holds {len(pixels)} bytes of pixels, "
                             f"not {width * height * 3}")
    return width, height, pixels


def pixel_reader(width, pixels):
    """pixel(x, y) -> (r, g, b) over the bytes read_ppm gives."""
    def pixel(x, y):
        i = (y * width + x) * 3
        return tuple(pixels[i:i + 3])
    return pixel


def dump(max_minutes, out, size=()):
    """Let raster_dump draw the first paint of a `max_minutes` chart into
    `out`, at the layout's size or at `size` (width, height)."""
    tool = raster_dump_path()
    if not tool.is_file():
        raise AssertionError(f"{tool} is missing: build the target raster_dump")
    subprocess.run([str(tool), str(max_minutes), str(out), *map(str, size)], check=True,
                   timeout=60)


def first_paint(max_minutes, size=()):
    """dump() read back: (width, height, pixels)."""
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "raster.ppm"
        dump(max_minutes, out, size)
        return read_ppm(out)


def pen_regions(chart):
    """The parts of a first paint drawn with pens and brushes only, as
    (left, top, right, bottom) in client pixels of a harness.layout.Chart."""
    c = chart
    return {
        # The decade labels end one pixel left of the chart's border and
        # the minute labels start three rows below it.
        "chart": (c.left - 1, c.top - 1, c.right + 1, c.baseline + 1),
        "waveform box": (c.box_left - 1, c.top - 1, c.box_right + 1, c.baseline + 1),
        "level bar": (c.left, c.top - 20, c.right, c.top - 5),
    }


def differences(seen, expected, regions, seen_as):
    """One line for each region where seen(x, y) is not expected(x, y) (both
    give (r, g, b)), naming the first five pixels; `seen_as` says whose
    pixels `seen` gives. No line: every region matches."""
    problems = []
    for name, (left, top, right, bottom) in regions.items():
        wrong = [(x, y, seen(x, y), expected(x, y))
                 for y in range(top, bottom) for x in range(left, right)
                 if seen(x, y) != expected(x, y)]
        if wrong:
            shown = ", ".join(f"({x},{y}) {seen_as} {s} raster {e}" for x, y, s, e in wrong[:5])
            problems.append(f"{name}: {len(wrong)} pixel(s) differ from the raster: {shown}")
    return problems
