"""Recording a known sound: a sine tone of known amplitude is played into
the null sink whose monitor is the program's microphone, and the level
text, the title, the level bar and the history columns are checked
against that amplitude.

The recordings here last five minutes (MaxTimeLength 5), so a history
column is 13230 samples, 0.6 s, three capture blocks: the columns fill
quickly and each block belongs to one column.
"""

import math
import time
import unittest

from harness import layout, wait
from harness.case import SessionCase

IDC_START = 1006
IDC_RESET = 1008

# Silence on the null sink is exact zeros; a little room for dither.
SILENCE = 30
MINUTES = 5


def mean_magnitude(amplitude):
    """Mean |sample| of a sine of this peak: 2/pi of it."""
    return 2 * amplitude / math.pi


class Recording(SessionCase):
    audio = True

    def setUp(self):
        self.session.stop_tone()

    def tearDown(self):
        super().tearDown()
        self.session.stop_tone()

    # ----- helpers ------------------------------------------------------

    def steady_shot(self):
        """A screenshot with the level text read just before and after it
        the same, so the bar on it was drawn for that level."""
        def take():
            before = self.level()
            shot = self.session.shot()
            return (shot, before) if before is not None and self.level() == before else None
        return wait.until(take, 10, "a screenshot between two equal level readings")

    def wait_columns_after(self, column, count):
        """Wait until the `count` columns from `column` on are whole: the
        latest block, which is not drawn yet, lies in a later column. Return
        the screenshot."""
        def ready():
            shot = self.session.shot()
            columns = layout.drawn_columns(shot, self.chart)
            return shot if columns and columns[-1] >= column + count else None
        # A column lasts 0.6 s; blocks may come late by a second or so.
        return wait.until(ready, 0.6 * (count + 1) + 10,
                          f"columns {column}..{column + count - 1} to fill")

    def start_recording(self, volume):
        self.session.play_tone(volume=volume)
        self.start(dwords={"MaxTimeLength": MINUTES})
        self.wait_first_paint()
        self.assertEqual(self.session.title(), "Orvane", "the title changed before any recording")
        self.session.click(IDC_START)

    def fail_with_shot(self, problems, shot, name):
        if problems:
            path = self.session.keep(shot, name)
            self.fail("\n".join(problems) + f"\n(screenshot: {path})")

    # ----- tests --------------------------------------------------------

    def test_level_title_bar_and_history_follow_the_tone(self):
        self.start_recording(0.5)
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, 'the title "Orvane V0.02"')

        # Two amplitudes in one recording, so that neither the level nor
        # the drawing can be a constant.
        for volume in (0.5, 0.2):
            with self.subTest(volume=volume):
                self.session.play_tone(volume=volume)
                self.wait_tone_level(volume)

                shot, level = self.steady_shot()
                width = layout.level_bar_width(level, self.chart)
                self.fail_with_shot(layout.check_level_bar(shot, self.chart, width), shot,
                                    f"level-bar-{volume}-failed.png")

                # Columns begun after this level showed hold only this tone.
                first = self.current_column() + 1
                shot = self.wait_columns_after(first, 2)
                peak = layout.level_height(level)
                mean = layout.level_height(int(mean_magnitude(level)))
                problems = []
                for column in (first, first + 1):
                    problems += layout.check_history_column(shot, self.chart, column, peak,
                                                            range(mean - 1, mean + 2))
                self.fail_with_shot(problems, shot, f"history-{volume}-failed.png")
                self.assertEqual(self.session.title(), "Orvane V0.02")
        self.session.keep(self.session.shot(), "recording.png")

    def test_silence_brings_the_level_back_to_zero(self):
        self.start_recording(0.5)
        self.wait_tone_level(0.5)
        self.session.stop_tone()
        level = self.wait_level(lambda n: n <= SILENCE, "the level of silence")

        first = self.current_column() + 1
        shot = self.wait_columns_after(first, 2)
        problems = []
        for column in (first, first + 1):
            problems += layout.check_history_column(shot, self.chart, column, 0, range(0, 2))
        shot, level = self.steady_shot()
        self.assertEqual(layout.level_bar_width(level, self.chart), 0)
        problems += layout.check_empty_level_bar(shot, self.chart)
        self.fail_with_shot(problems, shot, "silence-failed.png")

    def test_reset_stops_the_capture(self):
        self.start_recording(0.5)
        loud = self.wait_tone_level(0.5)
        self.session.click(IDC_RESET)
        # RESET redraws the empty chart; from then on nothing of the tone may
        # reach the level text, the bar or the chart, although it changes.
        def empty_chart():
            shot = self.session.shot()
            return shot if not layout.drawn_columns(shot, self.chart) else None
        wait.until(empty_chart, 5, "RESET to empty the chart")
        self.session.play_tone(volume=0.2)
        bar = self.steady_shot()[0].region(self.chart.left, self.chart.top - 20,
                                          self.chart.right - self.chart.left, 15)
        end = time.monotonic() + 5.0          # volume changes reach the program within 1.5 s
        while time.monotonic() < end:
            self.assertEqual(self.level(), loud, "the level text changed after RESET")
            self.assertEqual(self.session.title(), "Orvane V0.02",
                             "the title is set back after RESET")
            shot = self.session.shot()
            self.assertEqual(layout.drawn_columns(shot, self.chart), [],
                             "history columns were drawn after RESET")
            self.assertEqual(shot.region(self.chart.left, self.chart.top - 20,
                                         self.chart.right - self.chart.left, 15), bar,
                             "the level bar changed after RESET")
            time.sleep(0.3)

        # The tone did flow all along: a new START records it.
        self.session.click(IDC_START)
        self.wait_tone_level(0.2)


if __name__ == "__main__":
    unittest.main()
