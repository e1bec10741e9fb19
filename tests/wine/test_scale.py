"""The first paint on scaled screens: LogPixels 96, 120, 144 and 192 in the
prefix before Orvane.exe starts. Wine scales the dialog's layout with the
DPI (not evenly: 918 x 553 at 144 dpi for 642 x 352), and the program's own
drawing must follow it: the digits fill their area at the scaled size, the
15-minute chart's last grid line and label lie inside the chart box, and
the waveform box covers no control. A screenshot of each scale is kept.
"""

import math
import unittest

from harness import layout, raster, wait
from harness.case import SessionCase
from harness.session import BASE_DPI, DPI_KEY

LAYOUT = (642, 352)
DIGIT_AREA = (20, 6, 300, 135)
# Control 13, the short label at the lower right, has no id of its own.
LABELS = -1


class Scale:
    """How the program maps its drawing to the client area: per axis, edges
    to the device pixel at or before their place, strokes round(scale) thick."""

    def __init__(self, width, height):
        self.x = width / LAYOUT[0]
        self.y = height / LAYOUT[1]
        self.text = min(self.x, self.y)
        self.stroke_x = max(1, int(self.x + 0.5))
        self.stroke_y = max(1, int(self.y + 0.5))

    def dx(self, v):
        return math.floor(v * self.x + 1e-9)

    def dy(self, v):
        return math.floor(v * self.y + 1e-9)


def ink_box(shot, left, top, right, bottom, accept):
    """The bounding box (left, top, right, bottom) of the pixels in the
    rectangle that accept() takes, or None."""
    xs, ys = [], []
    for y in range(top, bottom):
        for x in range(left, right):
            if accept(shot.pixel(x, y)):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def overlaps(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


class ScaledFirstPaint(SessionCase):
    # Room for the window at 192 dpi, whose client area is 1285 x 729.
    screen = (1600, 1000)

    @classmethod
    def tearDownClass(cls):
        if cls.session is not None and cls.session.probe is not None:
            cls.session.probe.ask("regdword", DPI_KEY, "LogPixels", BASE_DPI)
        super().tearDownClass()

    def paint_at(self, dpi):
        self.session.probe.ask("regdword", DPI_KEY, "LogPixels", dpi)
        program = self.start()
        scale = Scale(*program.client_size)
        self.session.probe.ask("regdword", DPI_KEY, "LogPixels", BASE_DPI)
        s = scale

        # The first paint: the chart's border at its device edges, and five glyphs.
        def painted():
            shot = self.session.shot()
            border = (shot.pixel(s.dx(20) - 1, s.dy(250)) == layout.DARK_RED
                      and shot.pixel(s.dx(523) - 1, s.dy(250)) == layout.DARK_RED)
            return shot if border and self.digit_box(shot, s) is not None else None

        wait.until(painted, 30, f"the first paint at {dpi} dpi")
        # The first tick fills the alarm edits; by then every control has
        # painted itself too, for the screenshot.
        self.assertEqual(self.wait_text(1010), "08:00")
        shot = wait.until(painted, 10, f"the paint after the first tick at {dpi} dpi")
        self.session.keep(shot, f"first-paint-{dpi}dpi.png")
        return program, scale, shot

    def digit_box(self, shot, s):
        background = shot.pixel(10, 10)
        left, top, right, bottom = DIGIT_AREA
        # Up to the buttons beside it on the right; a margin above, left and
        # below, where ink drawn outside the area would show.
        return ink_box(shot, s.dx(left) - 4, s.dy(top) - 4, s.dx(right), s.dy(bottom) + 4,
                       lambda p: p != background)

    def test_drawing_follows_the_dialog_at_each_scale(self):
        reference = None
        for dpi in (96, 120, 144, 192):
            with self.subTest(dpi=dpi):
                program, s, shot = self.paint_at(dpi)
                problems = self.check(program, s, shot, dpi, reference)
                if dpi == BASE_DPI:
                    self.assertEqual(program.client_size, LAYOUT)
                    reference = self.digit_box(shot, s)
                else:
                    self.assertGreater(program.client_size[0], LAYOUT[0], "Wine did not scale")
                if problems:
                    path = self.session.keep(shot, f"scale-{dpi}dpi-failed.png")
                    self.fail(f"at {dpi} dpi, client {program.client_size}:\n" +
                              "\n".join(problems) + f"\n(screenshot: {path})")
                self.session.stop_program()

    def check(self, program, s, shot, dpi, reference):
        problems = []
        # The digits: inside their device area, as wide and high as at 96
        # dpi times the text scale, give or take the glyphs' rounding.
        box = self.digit_box(shot, s)
        left, top, right, bottom = DIGIT_AREA
        if box is None:
            problems.append("no digits")
        else:
            if box[0] < s.dx(left) or box[1] < s.dy(top) or box[3] > s.dy(bottom):
                problems.append(f"digit ink {box} leaves the digit area "
                                f"{(s.dx(left), s.dy(top), s.dx(right), s.dy(bottom))}")
            if reference is not None:
                for what, got, at_96 in (("width", box[2] - box[0], reference[2] - reference[0]),
                                         ("height", box[3] - box[1], reference[3] - reference[1])):
                    want = at_96 * s.text
                    if abs(got - want) > 0.08 * want:
                        problems.append(f"digit ink {what} {got}, expected about {want:.0f}")
        # The 15-minute chart: its last grid line (minute 14, x 486) and its
        # last label (15, centred on x 520) inside the chart box.
        chart_left, chart_right = s.dx(20), s.dx(522)
        rows = range(s.dy(182), s.dy(332))
        line = [x for x in range(chart_left, chart_right)
                if sum(shot.pixel(x, y) == layout.DOT_RED for y in rows) > len(rows) // 4]
        if not line or max(line) != s.dx(486) + s.stroke_x - 1:
            problems.append(f"the last minute line's columns end at {max(line) if line else None}, "
                            f"expected {s.dx(486) + s.stroke_x - 1}")
        background = shot.pixel(10, 10)
        label = ink_box(shot, s.dx(515), s.dy(335), s.dx(525), s.dy(345),
                        lambda p: layout.ink_coverage(p, layout.LABEL_RED, background) not in
                        (None, 0))
        if label is None:
            problems.append("no label under the chart's right end")
        elif abs((label[0] + label[2]) / 2 - s.dx(520)) > 3 * s.x:
            problems.append(f"the last label {label} is not centred on x {s.dx(520)}")
        # The waveform box at its device edges, over no control.
        box_rect = (s.dx(532) - s.stroke_x, s.dy(182) - s.stroke_y, s.dx(633), s.dy(333))
        for x, y, what in ((box_rect[2] - 1, s.dy(250), "right border"),
                           (s.dx(600), box_rect[3] - 1, "bottom border"),
                           (box_rect[0], s.dy(250), "left border")):
            if shot.pixel(x, y) != layout.DARK_RED:
                problems.append(f"the waveform box's {what} is not at {x},{y}: "
                                f"{shot.pixel(x, y)}")
        problems += self.compare_with_raster(program, s, shot)
        for line_text in self.session.probe.ask("controls"):
            control_id, visible, *rect = line_text.split("\t")
            rect = tuple(int(v) for v in rect)
            if visible == "1" and overlaps(box_rect, rect):
                problems.append(f"the waveform box {box_rect} covers control {control_id} {rect}")
        return problems

    def compare_with_raster(self, program, s, shot):
        """GDI's pixels against the test raster's at the same scale, where
        only pens and brushes draw: the chart, the waveform box and the level
        bar, each from its border's first device pixel."""
        width, height, pixels = raster.first_paint(15, program.client_size)
        if (width, height) != tuple(program.client_size):
            return [f"the raster is {width} x {height}, the window {program.client_size}"]
        regions = {
            "chart": (s.dx(20) - s.stroke_x, s.dy(182) - s.stroke_y, s.dx(523), s.dy(333)),
            "waveform box": (s.dx(532) - s.stroke_x, s.dy(182) - s.stroke_y, s.dx(633), s.dy(333)),
            "level bar": (s.dx(21) - s.stroke_x, s.dy(163) - s.stroke_y, s.dx(522), s.dy(177)),
        }
        return raster.differences(shot.pixel, raster.pixel_reader(width, pixels), regions, "GDI")

if __name__ == "__main__":
    unittest.main()
