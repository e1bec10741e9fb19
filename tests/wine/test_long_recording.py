"""A whole recording, run until its buffer is full: five minutes of tone
with MaxTimeLength 5. It takes more than five minutes, so CTest registers
it only on demand, under the label wine-long (see CMakeLists.txt).

A full buffer ends the capture without a word: the level text and the
history stop, the clock runs on, START does not capture again, and only
RESET followed by START records anew.

The tone swells and fades once a second (a tremolo), so that the peak of
each 200 ms block differs from the one before: while blocks are taken
the level text keeps changing, and a level that stands still for seconds
means that no block is taken any more.
"""

import time
import unittest

from harness import layout, wait
from harness.case import FULL_SCALE, ClockReader, SessionCase

IDC_START = 1006
IDC_RESET = 1008

MINUTES = 5
COLUMNS = 500
TREMOLO = ("tremolo", "1", "50")      # 1 Hz, the amplitude swinging by half
VOLUME = 0.5
# The quietest stretch of the tremolo is at least half the volume, so every
# column of the recording reaches at least this level.
QUIETEST = int(VOLUME / 2 * FULL_SCALE * 0.95)
# Column 499 begins after 499 x 13230 samples at 22050 Hz: no recording can
# reach it sooner after START, whatever the device's delay.
LAST_COLUMN_AUDIO_SECONDS = 499 * 2646 * MINUTES / 22050
# Four block lengths, the time from the first block of column 499 to the
# block that no longer fits, with room for a late device.
TO_FULL = 4 * 0.2 + 3.0


class FullRecording(SessionCase):
    audio = True

    def setUp(self):
        self.session.stop_tone()

    def wait_level_still(self, stretch, timeout):
        """Wait until the level text has not changed for `stretch` seconds."""
        state = {"level": None, "since": None}

        def still():
            level, now = self.level(), time.monotonic()
            if level != state["level"]:
                state.update(level=level, since=now)
            return level if level is not None and now - state["since"] >= stretch else None
        return wait.until(still, timeout, f"the level to stand still for {stretch:.1f} s",
                          interval=0.1)

    def levels_during(self, seconds):
        return wait.changes_during(self.level, seconds)

    def test_five_minutes_fill_the_chart_then_capture_stops(self):
        self.session.play_tone(seconds=MINUTES * 60 + 180, volume=VOLUME, effects=TREMOLO)
        self.start(dwords={"MaxTimeLength": MINUTES})
        _, area = self.wait_first_paint()
        clock = ClockReader(self.session)
        clock.reader.learn_first_paint(area)
        started = time.monotonic()
        self.session.click(IDC_START)
        clock.reader.learn_running(self.session.shot, started)
        # While blocks come in, the tremolo moves the level on every block.
        moving = self.levels_during(2.0)
        self.assertGreaterEqual(len(moving), 5, f"the level hardly moved while recording: {moving}")

        def chart_full():
            shot = self.session.shot()
            return shot if (COLUMNS - 1) in layout.drawn_columns(shot, self.chart) else None
        wait.until(chart_full, MINUTES * 60 + 60, "the history to reach its last column",
                   interval=0.5)
        reached = time.monotonic() - started
        print(f"\nthe last column appeared {reached:.1f} s after START "
              f"(its sound begins {LAST_COLUMN_AUDIO_SECONDS:.1f} s into the recording)")
        self.assertGreaterEqual(reached, LAST_COLUMN_AUDIO_SECONDS - 1.0,
                                "the chart filled sooner than five minutes of sound")

        # The last blocks fit, the one after them does not: the level stops.
        frozen = self.wait_level_still(2.0, TO_FULL + 2.0)
        still_from = time.monotonic() - started - 2.0
        print(f"the level stood still from about {still_from:.1f} s after START")
        shot = self.session.shot()
        self.session.keep(shot, "full-recording.png")

        # Every column holds tone: none is missing or left at silence.
        least = layout.level_height(QUIETEST) - 1
        heights = [sum(1 for c in layout.history_column(shot, self.chart, j)
                       if c in layout.HISTORY_COLOURS) for j in range(COLUMNS)]
        low = [(j, n) for j, n in enumerate(heights) if n < least]
        if low:
            path = self.session.keep(shot, "full-recording-failed.png")
            self.fail(f"{len(low)} columns hold fewer than {least} pixels of history, lower than "
                      f"the quietest tone (column, pixels): {low[:10]} (screenshot: {path})")

        # Full: the level stays, the clock runs on past five minutes.
        self.assertEqual(self.levels_during(3.0), [frozen],
                         "a block was taken after the buffer was full")
        first = clock.seconds()
        self.assertGreaterEqual(first, MINUTES * 60 - 1, "the clock is behind the recording")
        shown = clock.text()
        clock.wait_for(lambda t: t != shown, 3, "the clock to run on after the buffer is full")
        self.assertGreater(clock.seconds(), first)

        # START draws the empty chart and does not capture again.
        self.session.click(IDC_START)
        wait.until(lambda: not layout.drawn_columns(self.session.shot(), self.chart), 5,
                   "START to draw the empty chart")
        self.assertEqual(self.levels_during(3.0), [frozen], "START captured into a full buffer")
        self.assertEqual(layout.drawn_columns(self.session.shot(), self.chart), [],
                         "START after a full buffer drew history")

        # RESET and START: a new recording, with a level that moves again.
        self.session.click(IDC_RESET)
        self.session.click(IDC_START)
        wait.until(lambda: len(self.levels_during(1.0)) >= 3, 15, "a new recording to take blocks")
        wait.until(lambda: layout.drawn_columns(self.session.shot(), self.chart), 5,
                   "the new recording to draw history")


if __name__ == "__main__":
    unittest.main()
