"""The sound server going away under a recording program.

Wine takes the program's microphone from the PulseAudio daemon. When the
daemon ends, Wine stops handing back capture blocks, without an error the
program could see. The program must notice within 3 s (title, level 0),
stay usable, go on recording silence, pick the sound up again once a new
daemon is there, and RESET and a new START must work.
"""

import time
import unittest

from harness import probe, wait
from harness.case import SessionCase
from harness.desktop import LOST_SOUND_TITLE

IDOK = 1
WM_COMMAND = 0x0111
IDC_START = 1006
IDC_RESET = 1008
IDC_RING1 = 1010

TITLE = "Orvane V0.02"
LOST_TITLE = LOST_SOUND_TITLE


class SoundServerGone(SessionCase):
    audio = True

    def tearDown(self):
        super().tearDown()
        # The next test needs a daemon again.
        self.session.start_sound_server()

    def wait_columns_still(self, stretch=2.0, timeout=15):
        """Wait until the history has not moved on for `stretch` seconds (a
        column of a five-minute recording lasts 0.6 s); return its column."""
        state = {"column": None, "since": None}

        def still():
            column = self.current_column()
            now = time.monotonic()
            if column != state["column"]:
                state.update(column=column, since=now)
            return column if now - state["since"] >= stretch else None
        return wait.until(still, timeout, f"the history to stop for {stretch:.0f} s", interval=0.2)

    def error_boxes(self):
        return [probe.fields(line)[0] for line in self.session.probe.ask("windows", "ERROR")]

    def wait_digits(self, accept, what, timeout=5):
        def shown():
            glyphs = self.digit_image()
            return glyphs if accept(glyphs) else None
        return wait.until(shown, timeout, what)

    def wait_history_moves_on(self, what):
        column = self.current_column()
        wait.until(lambda: self.current_column() > column, 5, what)

    def start_recording_the_tone(self):
        """A tone of volume 0.5 played, the program started and recording
        it; the digits' image of its first paint."""
        self.session.play_tone(volume=0.5)
        self.start(dwords={"MaxTimeLength": 5})
        _, first_paint = self.wait_first_paint()
        self.session.click(IDC_START)
        self.wait_tone_level(0.5)
        return first_paint.glyphs()

    def test_loss_is_shown_and_the_recording_picks_the_sound_up_again(self):
        zero = self.start_recording_the_tone()
        self.wait_history_moves_on("the history to move on")

        self.session.stop_sound_server()
        lost_at = time.monotonic()

        # Within 3 s: the title says so and the level reads 0.
        wait.until(lambda: self.session.title() == LOST_TITLE, 3,
                   f"the title {LOST_TITLE!r}", interval=0.1)
        print(f"loss shown after {time.monotonic() - lost_at:.2f} s")
        self.wait_level(lambda n: n == 0, "the level to read 0", timeout=2)

        # Still responsive: a control's text goes there and back.
        self.session.probe.ask("settext", IDC_RING1, "07:59")
        self.assertEqual(self.session.text(IDC_RING1), "07:59")
        self.session.probe.ask("settext", IDC_RING1, "08:00")
        self.assertEqual(self.session.text(IDC_RING1), "08:00")
        running = self.digit_image()
        self.wait_digits(lambda g: g != running, "the clock to run on without the sound server")
        self.assertEqual(self.error_boxes(), [], "a box opened over the window")
        # The recording goes on through the loss, with silence.
        self.wait_history_moves_on("the history to move on in silence")

        # A new daemon: the recording takes its sound.
        self.session.start_sound_server()
        self.session.play_tone(volume=0.2)
        self.wait_tone_level(0.2, timeout=20)
        wait.until(lambda: self.session.title() == TITLE, 5, "the title to come back")
        self.assertIsNone(self.session.program.process.poll(), "the program ended")

        # RESET and a new START record.
        self.session.click(IDC_RESET)
        self.wait_digits(lambda g: g == zero, "RESET to show 00:00")
        self.session.click(IDC_START)
        self.wait_tone_level(0.2)
        self.wait_history_moves_on("the new history to move on")
        self.assertEqual(self.error_boxes(), [], "an error box opened for a working device")
        self.session.keep(self.session.shot(), "recording-after-server-restart.png")

    def test_start_without_a_server_reports_and_a_later_start_records(self):
        # One recording first, so that Wine's sound driver is loaded.
        zero = self.start_recording_the_tone()
        self.session.click(IDC_RESET)
        self.wait_digits(lambda g: g == zero, "RESET to show 00:00")
        self.session.stop_sound_server()

        # START with no server: Wine has no capture device now, which the
        # program reports with its one error box, and the clock runs.
        self.session.click(IDC_START)
        box = wait.until(self.error_boxes, 10, 'the capture failure box "ERROR"')[0]
        self.wait_digits(lambda g: g != zero, "the clock to run with the error box open")
        self.session.probe.ask("post", box, WM_COMMAND, IDOK)
        wait.until(lambda: not self.error_boxes(), 10, "the error box to close")
        self.session.click(IDC_RESET)
        self.wait_digits(lambda g: g == zero, "RESET to show 00:00 again")

        # The server back, a new START records again.
        self.session.start_sound_server()
        self.session.play_tone(volume=0.2)
        self.session.click(IDC_START)
        self.wait_tone_level(0.2)
        self.wait_history_moves_on("the new history to move on")
        self.assertEqual(self.error_boxes(), [], "an error box opened for a working device")


if __name__ == "__main__":
    unittest.main()
