"""The test raster against the real GDI: the chart frame, the waveform box
and the empty level bar of the first paint, pixel for pixel.

The unit tests check the drawing on the test raster; they prove something
about the real program only if that raster puts lines, rectangles and
dotted lines exactly where GDI does. Here the same first paint is made by
raster_dump (the program's own drawing code on the test raster) and by
Orvane.exe under Wine, and the regions drawn only with pens and brushes
are compared. Text is left out: the raster does not render fonts.
"""

import unittest

from harness import raster
from harness.case import SessionCase


class RasterMatchesGdi(SessionCase):
    def compare(self, max_minutes):
        program = self.start(dwords={"MaxTimeLength": max_minutes})
        shot, _ = self.wait_first_paint()
        width, height, pixels = raster.first_paint(max_minutes)
        self.assertEqual((width, height), program.client_size,
                         "the raster and the real window differ in client size")
        problems = raster.differences(shot.pixel, raster.pixel_reader(width, pixels),
                                      raster.pen_regions(self.chart), "GDI")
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
