"""Saving the recording through the system menu and the real save dialog:
a 440 Hz tone is recorded, the save entry is chosen, a file name is typed
into the dialog, and the saved file is read back with Python's own wave
module: its format, its length against the time recorded, its level and
its frequency. An existing file is replaced only once the user agreed in
the dialog, and a link at the chosen name is replaced by the file, never
written through; a save whose file cannot be put in place shows one error
box and leaves nothing behind.

Closing any box under Wine without a window manager holds the program's
thread for about two seconds (Wine waits for the window to be withdrawn),
and the sound of that time is dropped, as the recorder keeps only two
200 ms blocks with the device. So only the first save of a recording is
held to the clock; a later one is held to the first file."""

import os
import stat
import time
import unittest

from harness import probe, session, wait
from harness.case import FULL_SCALE, TONE_LEVEL_TOLERANCE, SessionCase
from harness.wavfile import frequency_of, read_wav

IDC_START = 1006
IDC_STOPLAP = 1007
IDM_ABOUTBOX = 0x0010
IDM_SAVERECORDING = 0x0030
ABOUT_ENTRY = "バージョン情報 Orvane(&A)..."
ABOUT_TITLE = "バージョン情報 Orvane"
SAVE_ENTRY = "録音を保存(&S)..."
FAILURE_FIRST_LINE = "録音の保存失敗です "
WM_COMMAND = 0x0111
IDOK = 1
IDYES = 6
IDNO = 7
# The file name box of the common save dialog: a combo box (cmb13) in the
# Explorer-style dialog, an edit box (edt1) in older ones.
FILE_NAME_CONTROLS = (0x47C, 0x480)
DIALOG_CLASS = "#32770"

FREQUENCY = 440
VOLUME = 0.5
RATE = 22050
RECORD_SECONDS = 4


def windows_path(path):
    """The name of a file of this machine as the program sees it (Wine's Z: drive)."""
    return "Z:" + str(path).replace("/", "\\")


class Saving(SessionCase):
    audio = True

    def setUp(self):
        self.session.play_tone(frequency=FREQUENCY, volume=VOLUME)
        self.folder = session.work_dir() / "saves"
        self.folder.mkdir(parents=True, exist_ok=True)
        for old in self.folder.iterdir():
            if old.is_dir():
                old.rmdir()
            else:
                old.unlink()

    def tearDown(self):
        super().tearDown()
        self.session.stop_tone()

    # ----- helpers ------------------------------------------------------

    def owned(self, visible_only=True, owner=None):
        """The windows the main dialog (or `owner`) owns: hwnd, class,
        visible, title."""
        question = ("owned",) if owner is None else ("owned", owner)
        boxes = [probe.fields(line) for line in self.session.probe.ask(*question)]
        return [b for b in boxes if b[2] == "1" or not visible_only]

    def wait_owned_box(self, what):
        def find():
            boxes = [b for b in self.owned() if b[1] == DIALOG_CLASS]
            return boxes if boxes else None
        boxes = wait.until(find, 20, what)
        self.assertEqual(len(boxes), 1, f"more than one box is open: {boxes}")
        return boxes[0]

    def wait_no_box(self, what):
        wait.until(lambda: not self.owned(), 10, what)

    def type_file_name(self, dialog, name):
        for control in FILE_NAME_CONTROLS:
            ok, _, _ = self.session.probe.request("dlgsettext", dialog, control, name)
            if ok:
                return
        children = self.session.probe.ask("children", dialog)
        self.fail(f"no file name box in the save dialog; its controls: {children}")

    def save_as(self, path):
        """Choose the save entry, type the name and press Save; return the
        moment the name was confirmed."""
        self.session.syscommand(IDM_SAVERECORDING)
        dialog = self.wait_owned_box("the save dialog")
        self.type_file_name(dialog[0], windows_path(path))
        confirmed = time.monotonic()
        self.session.probe.ask("post", dialog[0], WM_COMMAND, IDOK)
        return confirmed

    def temporary_files(self):
        return [p.name for p in self.folder.iterdir() if p.name.startswith(".orvane-")]

    def wait_saved(self, path):
        # The name appears only by the final rename, complete.
        wait.until(lambda: path.exists() and not self.temporary_files(), 30,
                   f"{path.name} to be saved")
        self.wait_no_box("the save dialog to close")

    def start_recording(self):
        """START with the tone playing; the moment the first block showed."""
        self.start()
        self.wait_first_paint()
        self.session.click(IDC_START)
        self.wait_tone_level(VOLUME)
        return time.monotonic()

    def record_for(self, seconds, since):
        wait.until(lambda: time.monotonic() - since >= seconds, seconds + 5,
                   f"{seconds} s of recording")

    def check_tone(self, path):
        """The file's format and tone; returns its samples."""
        params, samples = read_wav(path)
        self.assertEqual((params.nchannels, params.sampwidth, params.framerate,
                          params.comptype), (1, 2, RATE, "NONE"))
        self.assertEqual(os.path.getsize(path), 44 + 2 * params.nframes,
                         "a 44-byte header and the samples, nothing else")
        tail = samples[-RATE * 2:]
        self.assertAlmostEqual(frequency_of(tail, RATE), FREQUENCY, delta=5)
        self.assertAlmostEqual(max(tail), VOLUME * FULL_SCALE,
                               delta=TONE_LEVEL_TOLERANCE * VOLUME * FULL_SCALE)
        return samples

    def answer_replace_question(self, dialog, answer):
        """Press Save in the dialog, wait for its question whether to
        replace the file, and answer it."""
        self.session.probe.ask("post", dialog, WM_COMMAND, IDOK)
        question = wait.until(lambda: self.owned(owner=dialog), 20,
                              "the question whether to replace the file")
        self.assertEqual(len(question), 1, f"more than one question: {question}")
        self.session.probe.ask("post", question[0][0], WM_COMMAND, answer)
        wait.until(lambda: not self.owned(owner=dialog), 10, "the question to close")

    def folder_names(self):
        return sorted(p.name for p in self.folder.iterdir())

    # ----- tests --------------------------------------------------------

    def test_the_entry_follows_the_about_entry_and_waits_for_a_recording(self):
        self.start()
        self.wait_first_paint()
        items = self.session.probe.ask("sysmenu")
        self.assertEqual(probe.fields(items[-3]), ["item", "0x0030", SAVE_ENTRY],
                         f"the system menu holds {items}")
        # The entries of the speaker's display, its message and the network
        # view stand between the two, and the entry of the last recording
        # kept and the choice of input follow.
        self.assertEqual(probe.fields(items[-7]), ["item", "0x0010", ABOUT_ENTRY])
        self.assertEqual(probe.fields(items[-2])[:2], ["item", "0x0050"])
        self.assertEqual(probe.fields(items[-1])[:2], ["item", "0x0FF0"])
        # Before any recording the command opens no dialog: the About box,
        # asked for after it, is the only box that comes.
        self.session.syscommand(IDM_SAVERECORDING)
        self.session.syscommand(IDM_ABOUTBOX)
        box = self.wait_owned_box("the About box, asked for after the save command")
        self.assertEqual(box[3], ABOUT_TITLE)

    def test_a_recorded_tone_is_saved_whole_and_recording_goes_on(self):
        started = self.start_recording()
        self.record_for(RECORD_SECONDS, started)
        first_path = self.folder / "talk.wav"
        confirmed = self.save_as(first_path)
        self.wait_saved(first_path)
        first = self.check_tone(first_path)
        # The first block came a moment before its level showed; each block
        # is 200 ms, and the last one may still be with the device.
        self.assertAlmostEqual(len(first) / RATE, confirmed - started, delta=0.5,
                               msg="the file's length against the time recorded")
        self.assertEqual(self.folder_names(), ["talk.wav"], "a temporary file was left")

        # Recording goes on after a lap; a second save holds all of the
        # first one and what came since.
        self.session.click(IDC_STOPLAP)
        self.record_for(3, time.monotonic())
        second_path = self.folder / "second.wav"
        self.save_as(second_path)
        self.wait_saved(second_path)
        second = self.check_tone(second_path)
        self.assertGreater(len(second), len(first) + RATE // 2, "nothing recorded after the lap")
        self.assertEqual(second[:len(first)], first, "the recording changed under the first save")
        self.assertIsNone(self.session.program.process.poll(), "saving ended the program")

    def test_a_file_that_cannot_be_put_in_place_gives_one_box_and_no_file(self):
        started = self.start_recording()
        self.record_for(2, started)
        # A FIFO at the chosen name: Wine replaces only regular files, so the
        # written file cannot be renamed over it, whoever runs the test.
        blocked = self.folder / "blocked.wav"
        os.mkfifo(blocked)
        # Wine's dialog does not ask before replacing it.
        self.save_as(blocked)
        # The clock runs: the title tells of the failure and the box waits
        # for the clock to stop.
        wait.until(lambda: self.session.title().startswith(
            "Orvane V0.02 — " + FAILURE_FIRST_LINE + "blocked.wav "), 20,
            "the title to tell of the failed save")
        self.assertEqual([b for b in self.owned() if b[3] == "ERROR"], [],
                         "the error box opened over the running clock")
        self.session.click(IDC_STOPLAP)
        box = wait.until(lambda: [b for b in self.owned() if b[3] == "ERROR"], 20,
                         'the error box "ERROR"')
        self.assertEqual(len(box), 1, f"more than one error box: {box}")
        texts = [probe.fields(line)[3] for line in self.session.probe.ask("children", box[0][0])]
        text = next((t for t in texts if t.startswith(FAILURE_FIRST_LINE)), None)
        self.assertIsNotNone(text, f"the box holds {texts}")
        lines = text.split("\n")
        self.assertEqual(lines[1], windows_path(blocked) + " ", "the box names the file")
        self.assertGreater(len(lines[2].strip()), 0, "the box gives the system's reason")
        self.assertTrue(stat.S_ISFIFO(blocked.lstat().st_mode), "the FIFO was replaced")
        self.assertEqual(self.folder_names(), ["blocked.wav"], "a temporary file was left")

        self.session.probe.ask("post", box[0][0], WM_COMMAND, IDOK)
        self.wait_no_box("the error box to close")
        # The recording is intact: saving elsewhere works.
        good = self.folder / "good.wav"
        self.save_as(good)
        self.wait_saved(good)
        self.check_tone(good)
        self.assertEqual(self.folder_names(), ["blocked.wav", "good.wav"])

    def test_an_existing_file_is_replaced_only_once_the_user_agreed(self):
        started = self.start_recording()
        self.record_for(2, started)
        path = self.folder / "talk.wav"
        path.write_bytes(b"an older file")
        self.session.syscommand(IDM_SAVERECORDING)
        dialog = self.wait_owned_box("the save dialog")[0]
        self.type_file_name(dialog, windows_path(path))

        # No: the dialog stays open and the older file is left alone.
        self.answer_replace_question(dialog, IDNO)
        self.assertEqual([b[0] for b in self.owned()], [dialog], "the save dialog closed")
        self.assertEqual(path.read_bytes(), b"an older file")

        # Yes: the recording replaces it, whole.
        self.answer_replace_question(dialog, IDYES)
        wait.until(lambda: path.stat().st_size > 44 and not self.temporary_files(), 30,
                   "the older file to be replaced")
        self.wait_no_box("the save dialog to close")
        self.check_tone(path)
        self.assertEqual(self.folder_names(), ["talk.wav"])

    def test_a_link_at_the_chosen_name_is_replaced_not_written_through(self):
        started = self.start_recording()
        self.record_for(2, started)
        elsewhere = self.folder / "elsewhere.wav"
        elsewhere.write_bytes(b"the file the link points to")
        path = self.folder / "talk.wav"
        path.symlink_to(elsewhere.name)
        self.session.syscommand(IDM_SAVERECORDING)
        dialog = self.wait_owned_box("the save dialog")[0]
        self.type_file_name(dialog, windows_path(path))
        self.answer_replace_question(dialog, IDYES)
        wait.until(lambda: not path.is_symlink() and not self.temporary_files(), 30,
                   "the link to be replaced")
        self.wait_no_box("the save dialog to close")
        self.check_tone(path)
        self.assertEqual(elsewhere.read_bytes(), b"the file the link points to")
        self.assertEqual(self.folder_names(), ["elsewhere.wav", "talk.wav"])


if __name__ == "__main__":
    unittest.main()
