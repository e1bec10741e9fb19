"""The test raster against the real GDI: the chart frame, the waveform box
and the empty level bar of the first paint, pixel for pixel.

The unit tests check the drawing on the test raster; they prove something
about the real program only if that raster puts lines, rectangles and
dotted lines exactly where GDI does. Here the same first paint is made by
raster_dump (the program's own drawing code on the test raster) and by
Orvane.exe under Wine, and the regions drawn only with pens and brushes
are compared. Text is left out: the raster does not render fonts.
"""

import os
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness.case import SessionCase
from harness.session import REPO


def raster_dump_path():
    configured = os.environ.get("ORVANE_RASTER_DUMP")
    if configured:
        return Path(configured)
    return REPO / "build" / "native" / "tests" / "rasterdump" / "raster_dump"


def read_ppm(path):
    data = Path(path).read_bytes()
    fields = data.split(maxsplit=4)
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError(f"{path} is not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    if len(pixels) != width * height * 3:
        raise AssertionError(f"{path} holds {len(pixels)} bytes of pixels, not {width * height * 3}")
    return width, height, pixels


class RasterMatchesGdi(SessionCase):
    def raster(self, max_minutes):
        tool = raster_dump_path()
        if not tool.is_file():
            self.fail(f"{tool} is missing: build the native preset first")
        with tempfile.TemporaryDirectory() as tmp:
            out = Path(tmp) / "raster.ppm"
            subprocess.run([str(tool), str(max_minutes), str(out)], check=True, timeout=60)
            return read_ppm(out)

    def regions(self):
        c = self.chart
        return {
            # The decade labels end one pixel left of the chart's border and
            # the minute labels start three rows below it.
            "chart": (c.left - 1, c.top - 1, c.right + 1, c.baseline + 1),
            "waveform box": (c.box_left - 1, c.top - 1, c.box_right + 1, c.baseline + 1),
            "level bar": (c.left, c.top - 20, c.right, c.top - 5),
        }

    def compare(self, max_minutes):
        program = self.start(dwords={"MaxTimeLength": max_minutes})
        shot, _ = self.wait_first_paint()
        width, height, pixels = self.raster(max_minutes)
        self.assertEqual((width, height), program.client_size,
                         "the raster and the real window differ in client size")
        problems = []
        for name, (left, top, right, bottom) in self.regions().items():
            wrong = []
            for y in range(top, bottom):
                for x in range(left, right):
                    i = (y * width + x) * 3
                    expected = tuple(pixels[i:i + 3])
                    seen = shot.pixel(x, y)
                    if seen != expected:
                        wrong.append((x, y, seen, expected))
            if wrong:
                shown = ", ".join(f"({x},{y}) GDI {s} raster {e}" for x, y, s, e in wrong[:5])
                problems.append(f"{name}: {len(wrong)} pixel(s) differ: {shown}")
        if problems:
            path = self.session.keep(shot, f"raster-mismatch-{max_minutes}.png")
            self.fail("\n".join(problems) + f"\n(screenshot: {path})")

    def test_fifteen_minutes(self):
        self.compare(15)

    def test_five_minutes(self):
        self.compare(5)

    def test_two_hours(self):
        self.compare(120)


if __name__ == "__main__":
    unittest.main()
