"""The main window as it first appears: caption, client size, the alarm
edits, the digits and the empty chart, and what the stored settings change."""

import unittest

from harness import layout
from harness.case import SessionCase
from harness.digits import DigitReader


class FirstPaint(SessionCase):
    def test_caption_and_client_size(self):
        program = self.start()
        self.assertEqual(self.session.title(), "Orvane")
        # The chart layout assumes this size; it follows from the template
        # and the dialog font mapped to IPA Gothic.
        self.assertEqual(program.client_size, (642, 352))

    def test_first_tick_fills_the_alarm_edits(self):
        self.start()
        self.assertEqual(self.wait_text(1010), "08:00")
        self.assertEqual(self.wait_text(1011), "10:00")

    def test_digits_show_zero_in_green(self):
        self.start()
        shot, area = self.wait_first_paint()
        self.session.keep(shot, "first-paint.png")
        # Five glyphs, the four digits alike: "00:00".
        DigitReader().learn_first_paint(area)
        self.assertGreater(area.green_pixels(), 2000, "the digits are not drawn in RGB(30,120,0)")
        self.assertEqual(area.background, shot.pixel(10, 10))

    def test_last_digit_shows_whole(self):
        # With Arial's metrics "00:00" ends within a pixel or two of the digit
        # area's right edge; a wider stand-in face would cut the last digit.
        self.start()
        shot, area = self.wait_first_paint()
        (first_start, first_end), (last_start, last_end) = area.runs[0], area.runs[-1]
        first, last = first_end - first_start, last_end - last_start
        if last < 0.9 * first:
            path = self.session.keep(shot, "digits-cut.png")
            self.fail(f"the last digit shows {last} columns of ink against the first's {first} "
                      f"(screenshot: {path})")

    def test_empty_chart_with_fifteen_minute_grid(self):
        self.start()
        shot, _ = self.wait_first_paint()
        problems = layout.check_frame(shot, self.chart, 15)
        problems += layout.check_empty_level_bar(shot, self.chart)
        problems += layout.check_waveform_box(shot, self.chart)
        if problems:
            path = self.session.keep(shot, "chart-15-failed.png")
            self.fail("\n".join(problems) + f"\n(screenshot: {path})")


# A one-digit label at the 8-pixel label size holds about 4 to 6 pixels'
# worth of the label colour, smoothed or not (measured under Wine: "1" 4.3,
# "5" 5.7); an empty label rectangle holds none.
LABEL_MIN_INK = 2.5


def labelled_minutes(shot, chart, candidates):
    """The minutes among candidates whose label rectangle under the chart
    holds the label colour or its smoothed shades (the label is centred on
    the minute's column); the background is the bare dialog's at (10, 10)."""
    background = shot.pixel(10, 10)
    found = []
    for minute, x in candidates:
        rect = layout.minute_label_rect(chart, x)
        if layout.label_ink(shot, rect, background) >= LABEL_MIN_INK:
            found.append(minute)
    return found


class StoredSettings(SessionCase):
    def test_five_minute_recording_length_moves_the_grid(self):
        self.start(dwords={"MaxTimeLength": 5})
        shot, _ = self.wait_first_paint()
        self.assertEqual(self.chart.minute_columns(5), [20, 120, 220, 320, 420])
        problems = layout.check_frame(shot, self.chart, 5)
        if problems:
            path = self.session.keep(shot, "chart-5-failed.png")
            self.fail("\n".join(problems) + f"\n(screenshot: {path})")
        # Labels 0 to 5, the last at the chart's right end; none where the
        # fifteen-minute grid would put its labels in between.
        candidates = [(m, 20 + 100 * m) for m in range(6)]
        candidates += [(f"15-grid {m}", int(20 + 500 / 15 * m)) for m in (1, 2, 4, 5, 7)]
        found = labelled_minutes(shot, self.chart, candidates)
        if found != list(range(6)):
            path = self.session.keep(shot, "labels-5-failed.png")
            self.assertEqual(found, list(range(6)), f"(screenshot: {path})")

    def test_lengths_out_of_range_are_clamped(self):
        for stored, used in ((0, 5), (121, 120), (0xFFFFFFFF, 5)):
            with self.subTest(MaxTimeLength=stored):
                self.start(dwords={"MaxTimeLength": stored})
                shot, _ = self.wait_first_paint()
                problems = layout.check_frame(shot, self.chart, used)
                self.assertEqual(problems, [], f"MaxTimeLength {stored} should draw the grid of {used} minutes")

    def test_alarm_times_come_from_the_registry(self):
        self.start(strings={"Ring1Time": "12:34", "Ring2Time": "00:07"})
        self.assertEqual(self.wait_text(1010), "12:34")
        self.assertEqual(self.wait_text(1011), "00:07")

    def test_an_alarm_time_too_long_keeps_the_default(self):
        # Ten characters and the zero need 22 bytes; the program reads 20.
        self.start(strings={"Ring1Time": "0123456789", "Ring2Time": ""})
        self.assertEqual(self.wait_text(1010), "08:00")
        # An empty stored time is taken as it is: the edit stays empty.
        self.wait_first_paint()
        self.assertEqual(self.session.text(1011), "")


if __name__ == "__main__":
    unittest.main()
