"""The recording's copy on disk, for real: the native orvane killed with
SIGKILL at seeded random moments while a tone records leaves a private,
valid WAV holding the tone up to within a second of the kill, which the
next start offers back; a normal EXIT leaves one complete last recording,
offered by nobody and saved from the context menu; a copy folder that is
a link is refused, and the title says so while the recording goes on."""

import os
import random
import signal
import stat
import time
import unittest

from gui_case import NativeCase
from harness import wait
from harness.wavfile import read_wav

import native
import saving

IDOK = 1
IDC_START = 1006
RATE = 22050
REFUSED_TITLE = "Orvane V0.02 — 録音のコピーを作れません"
# The moments of the kills, after the tone first shows, from a fixed seed
# so that a failure can be run again as it was.
KILL_SEED = 20261217


class Copies(NativeCase):
    audio = True  # plays 440 Hz at volume 0.5 for the whole class

    def copies(self):
        folder = self.session.copies_folder()
        return sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []

    def start_recording(self, keep_copies=False):
        self.start(dwords={"MaxTimeLength": 5}, keep_copies=keep_copies)
        self.wait_first_paint()
        self.session.click(IDC_START)
        return wait.until(lambda: self.level() and time.monotonic(), 15, "the tone's level")

    def test_a_killed_recording_leaves_a_copy_that_the_next_start_offers(self):
        moments = random.Random(KILL_SEED).sample(range(15, 60), 3)
        for tenths in moments:
            with self.subTest(kill_after=tenths / 10):
                heard = self.start_recording()
                wait.until(lambda: time.monotonic() - heard >= tenths / 10, 10, "the moment")
                killed = time.monotonic()
                self.session.program.process.send_signal(signal.SIGKILL)
                self.session.program.process.wait(10)
                folder = self.session.copies_folder()
                names = self.copies()
                self.assertEqual(len(names), 1, names)
                self.assertTrue(names[0].startswith("recording-"), names)
                path = folder / names[0]
                self.assertEqual(stat.S_IMODE(path.stat().st_mode), 0o600)
                self.assertEqual(stat.S_IMODE(folder.stat().st_mode), 0o700)
                params, samples = read_wav(path)
                self.assertEqual((params.nchannels, params.sampwidth, params.framerate),
                                 (1, 2, RATE))
                # The level showed the first block, which holds the 200 ms
                # before; at most the last second before the kill is lost.
                recorded = killed - heard + 0.2
                held = len(samples) / RATE
                print(f"killed {recorded:.2f} s into the recording: the copy holds {held:.2f} s")
                self.assertGreaterEqual(held, recorded - 1.0 - 0.2)
                self.assertLessEqual(held, recorded + 0.2)
                self.assertGreater(max(samples[-RATE // 5:]), 10000, "no tone at the copy's end")

                # The next start offers it; Cancel keeps it for the next time.
                self.start(dwords={"MaxTimeLength": 5}, keep_copies=True)
                wait.until(lambda: self.session.ask("modal") == "Orvane", 10, "the offer")
                self.session.xdotool("key", "Escape")
                wait.until(lambda: self.session.ask("modal") == "-", 10, "the offer to close")
                self.assertEqual(self.copies(), names)
                self.session.stop_program()

    def test_exit_keeps_one_last_recording_that_the_menu_saves(self):
        heard = self.start_recording()
        wait.until(lambda: time.monotonic() - heard >= 2, 10, "2 s of recording")
        self.session.click(IDOK)
        self.assertEqual(self.wait_program_end(), 0)
        names = self.copies()
        self.assertEqual(len(names), 1, names)
        self.assertTrue(names[0].startswith("last-"), names)
        last = self.session.copies_folder() / names[0]
        _, kept = read_wav(last)
        self.assertGreater(len(kept) / RATE, 1.5)

        self.start(dwords={"MaxTimeLength": 5}, keep_copies=True)
        self.wait_first_paint()
        self.assertEqual(wait.changes_during(lambda: self.session.ask("modal"), 2.0), ["-"],
                         "a box offered a recording that ended normally")
        path = native.work_dir() / "saves-of-copies" / "last.wav"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.unlink(missing_ok=True)
        saving.save_recording(self.session, self.chart, path)
        _, saved = read_wav(path)
        self.assertEqual(saved, kept)
        self.assertEqual(self.copies(), names, "saving took the last recording away")

    def test_a_copy_folder_that_is_a_link_is_refused(self):
        folder = self.session.copies_folder()
        elsewhere = self.session.runtime / "elsewhere"
        elsewhere.mkdir(exist_ok=True)
        folder.parent.mkdir(parents=True, exist_ok=True)
        if folder.is_dir() and not folder.is_symlink():
            for old in folder.iterdir():
                old.unlink()
            folder.rmdir()
        os.symlink(elsewhere, folder)
        try:
            self.start(dwords={"MaxTimeLength": 5}, keep_copies=True)
            self.wait_first_paint()
            self.session.click(IDC_START)
            wait.until(lambda: self.session.title() == REFUSED_TITLE, 10, "the title's notice")
            self.wait_level(lambda n: n > 10000, "the recording to go on")
            self.assertEqual(list(elsewhere.iterdir()), [])
        finally:
            self.session.stop_program()
            os.unlink(folder)


if __name__ == "__main__":
    unittest.main()
