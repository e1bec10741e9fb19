"""The recording's copy on disk under Wine: Orvane.exe killed while it
records a tone leaves a valid WAV under the prefix's %LOCALAPPDATA%
holding the tone, and the next start offers it in one box, over the
window, whose Cancel keeps it for the next time."""

import signal
import time
import unittest

from harness import probe, wait
from harness.case import SessionCase
from harness.wavfile import read_wav

IDC_START = 1006
WM_COMMAND = 0x0111
IDCANCEL = 2
DIALOG_CLASS = "#32770"
RATE = 22050


class KilledRecording(SessionCase):
    audio = True

    def offer_boxes(self):
        """Visible boxes captioned "Orvane" other than the main window (the
        main window's own title is "Orvane" until the first START)."""
        main = self.session.program.hwnd
        lines = self.session.probe.ask("windows", "Orvane")
        return [f for f in (probe.fields(line) for line in lines)
                if f[0] != main and f[2] == "1" and f[3] == DIALOG_CLASS]

    def test_a_killed_recording_is_kept_and_offered_at_the_next_start(self):
        self.session.play_tone(volume=0.5)
        self.start(dwords={"MaxTimeLength": 5})
        self.wait_first_paint()
        self.session.click(IDC_START)
        self.wait_tone_level(0.5)
        heard = time.monotonic()
        wait.until(lambda: time.monotonic() - heard >= 3, 10, "3 s of the tone")
        process = self.session.program.process
        process.send_signal(signal.SIGKILL)
        process.wait(20)
        killed = time.monotonic()

        folder = self.session.copies_folder()
        names = wait.until(lambda: sorted(p.name for p in folder.glob("recording-*.wav")), 10,
                           f"a copy in {folder}")
        self.assertEqual(len(names), 1, names)
        params, samples = read_wav(folder / names[0])
        self.assertEqual((params.nchannels, params.sampwidth, params.framerate), (1, 2, RATE))
        held = len(samples) / RATE
        print(f"killed {killed - heard:.2f} s after the tone showed: the copy holds {held:.2f} s")
        self.assertGreaterEqual(held, killed - heard - 1.5)
        self.assertGreater(max(samples), 0.45 * 32767, "the copy holds no tone")

        # The next start offers it over the window; Cancel keeps it.
        self.start(dwords={"MaxTimeLength": 5}, keep_copies=True)
        box = wait.until(self.offer_boxes, 20, "the offer's box")[0]
        self.session.probe.ask("post", box[0], WM_COMMAND, IDCANCEL)
        wait.until(lambda: not self.offer_boxes(), 10, "the offer to close")
        self.assertEqual(sorted(p.name for p in folder.glob("recording-*.wav")), names)


if __name__ == "__main__":
    unittest.main()
