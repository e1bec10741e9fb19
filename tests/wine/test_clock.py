"""The stopwatch as the user sees it: the big digits under START,
STOP(Lap), RESET and the Ctrl and Alt hot keys.

The digits are read with glyphs learned from the program's own drawing
(harness/digits.py), so no OCR is involved: "0" and ":" come from the
first paint, the other digits from the first ten seconds of a run.
"""

import time
import unittest

from harness import wait
from harness.case import SessionCase

# How far the shown time may be from the time since START: the start
# moment is cut to its whole second (up to one second more) and the digits
# follow at the next tick and screenshot (a little less).
EARLY, LATE = 1.6, 1.3


class Buttons(SessionCase):
    audio = True          # START opens the microphone; a missing one would raise a message box

    def assert_shows_elapsed(self, clock, since, what):
        shown = clock.seconds()
        elapsed = time.monotonic() - since
        self.assertTrue(elapsed - EARLY <= shown <= elapsed + LATE,
                        f"{what}: the digits show {shown} s, but {elapsed:.1f} s passed since the first START")

    def test_start_stop_resume_reset(self):
        clock = self.start_with_a_clock_reader()
        self.assertEqual(clock.text(), "00:00")

        first_start = time.monotonic()
        self.session.click(1006)
        # Learning follows the last digit through 1..9 and back to 0 and
        # fails unless each new digit comes one second after the one before.
        clock.reader.learn_running(self.session.shot, first_start)
        self.assert_shows_elapsed(clock, first_start, "running")
        self.session.keep(self.session.shot(), "running.png")

        self.session.click(1007)
        shown = clock.texts_during(3.0)
        # The click may land just before a new second: allow one step, then nothing.
        self.assertLessEqual(len(shown), 2, f"STOP(Lap) did not freeze the digits: {shown}")
        frozen = clock.seconds()
        stopped_at = time.monotonic()

        # START without RESET continues from the first START, the stop included.
        self.session.click(1006)
        clock.wait_for(lambda t: t != shown[-1], 3, "the digits to move after the second START")
        self.assert_shows_elapsed(clock, first_start, "after the second START")
        self.assertGreaterEqual(clock.seconds(), frozen + int(time.monotonic() - stopped_at) - 1,
                                "the second START did not count the stopped time")

        self.session.click(1008)
        clock.wait_for(lambda t: t == "00:00", 5, "RESET to show 00:00")
        shown = clock.texts_during(2.0)
        self.assertEqual(shown, ["00:00"], "the clock moved after RESET")

    def test_recording_sets_title_and_level(self):
        self.start()
        self.wait_first_paint()
        self.session.click(1006)
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, 'the title "Orvane V0.02"')
        # The tone played into the null sink is the microphone's input; the
        # first ticks may still show the level of no block yet.
        def loud_level():
            text = self.session.text(1002)
            self.assertRegex(text, r"^(Level \d+)?$")
            return text if text and int(text.split()[1]) > 1000 else None

        wait.until(loud_level, 10, "edit 1002 to show the level of the tone")


class HotKeys(SessionCase):
    audio = True

    def test_ctrl_starts_and_alt_stops(self):
        self.start()
        _, area = self.wait_first_paint()
        self.hold_until_the_clock_moves("Control_L", area.glyphs(), "Ctrl to start the clock")
        self.assert_runs_on_then_alt_stops_it("Control_L", "Alt_L")

    def test_keys_do_nothing_when_scan_disabled(self):
        self.start(dwords={"DisableKeyScan": 1})
        _, area = self.wait_first_paint()
        zero = area.glyphs()
        seen = self.images_while_held("Control_L", 2.5)
        self.assertEqual(len(seen), 1, "Ctrl started the clock although DisableKeyScan is 1")
        self.assertEqual(seen[0], zero)

        self.session.click(1006)
        wait.until(lambda: self.digit_image() != zero, 5, "START to start the clock")
        seen = self.images_while_held("Alt_L", 2.5)
        self.assertGreaterEqual(len(seen), 2, "Alt stopped the clock although DisableKeyScan is 1")


if __name__ == "__main__":
    unittest.main()
