"""Saving the recording as FLAC and as Opus through the real save dialog:
a 440 Hz tone is recorded, the type is chosen in the dialog's list (its
combo box sent the change as a user's choice sends it), a name is typed
without an extension, and the file is read back with Debian's tools:
`flac -d` and `metaflac` for FLAC, `opusinfo` and `opusdec` for Opus. The
name gets the extension of the type chosen; a known extension typed wins
over the list; the next dialog offers the type written last; the last
recording kept after RESET saves as Opus too."""

import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import test_save
from harness import wait
from harness.case import SessionCase
from harness.wavfile import frequency_of, read_wav

IDC_RESET = 1008
IDM_SAVELASTRECORDING = 0x0050
WM_COMMAND = 0x0111
IDOK = 1
# The type list of the common save dialog.
TYPE_LIST = 0x470
WAV, FLAC, OPUS = 0, 1, 2
TYPE_LABELS = {WAV: "WAV ファイル (*.wav)", FLAC: "FLAC ファイル (*.flac)",
               OPUS: "Opus ファイル (*.opus)"}
RATE = test_save.RATE
FREQUENCY = test_save.FREQUENCY


def run(*command):
    """A tool's output; the test fails when it fails or is missing."""
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    except FileNotFoundError:
        raise AssertionError(f"{command[0]} is missing: tools/install-deps.sh brings it")
    if done.returncode != 0:
        raise AssertionError(f"{command} failed: {done.stdout}{done.stderr}")
    return done.stdout + done.stderr


class SaveFormats(SessionCase):
    audio = True

    # The save tests' own setting up and helpers, shared as they are.
    setUp = test_save.Saving.setUp
    owned = test_save.Saving.owned
    wait_owned_box = test_save.Saving.wait_owned_box
    wait_no_box = test_save.Saving.wait_no_box
    type_file_name = test_save.Saving.type_file_name
    temporary_files = test_save.Saving.temporary_files
    wait_saved = test_save.Saving.wait_saved
    start_recording = test_save.Saving.start_recording
    record_for = test_save.Saving.record_for
    folder_names = test_save.Saving.folder_names

    def tearDown(self):
        super().tearDown()
        self.session.stop_tone()

    def open_save_dialog(self, command, tries=1):
        """Choose the entry until its dialog opens; the last recording's
        entry does nothing until the window has heard that the copy is kept,
        a moment after its file is in place, and a user chooses it again."""
        for _ in range(tries - 1):
            self.session.syscommand(command)
            try:
                return wait.until(lambda: [b for b in self.owned() if b[1] == "#32770"] or None,
                                  3, "the save dialog")[0]
            except wait.Timeout:
                continue
        self.session.syscommand(command)
        return self.wait_owned_box("the save dialog")

    def save_with_type(self, command, path, listed, tries=1):
        """Choose the entry, pick the type in the list, type the name and
        press Save; return the label the list showed as the dialog opened
        and the moment the name was confirmed."""
        dialog = self.open_save_dialog(command, tries)[0]
        offered = self.session.probe.ask("dlgtext", dialog, TYPE_LIST)[0]
        shown = self.session.probe.ask("dlgselect", dialog, TYPE_LIST, listed)[0]
        self.assertEqual(shown, TYPE_LABELS[listed])
        self.type_file_name(dialog, test_save.windows_path(path))
        confirmed = time.monotonic()
        self.session.probe.ask("post", dialog, WM_COMMAND, IDOK)
        return offered, confirmed

    def check_tone(self, samples, recorded=None):
        tail = samples[-RATE * 2:]
        self.assertAlmostEqual(frequency_of(tail, RATE), FREQUENCY, delta=2)
        if recorded is not None:
            self.assertAlmostEqual(len(samples) / RATE, recorded, delta=0.5,
                                   msg="the file's length against the time recorded")

    def check_flac(self, path, recorded=None):
        with tempfile.TemporaryDirectory() as scratch:
            wav = Path(scratch) / "back.wav"
            run("flac", "-d", "-s", "-f", "-o", str(wav), str(path))
            params, samples = read_wav(wav)
        self.assertEqual((params.nchannels, params.sampwidth, params.framerate), (1, 2, RATE))
        self.check_tone(samples, recorded)
        tags = run("metaflac", "--export-tags-to=-", str(path))
        self.assertRegex(tags, r"TITLE=Orvane \d{4}-\d\d-\d\d \d\d:\d\d\n")
        self.assertRegex(tags, r"DATE=\d{4}-\d\d-\d\d\n")

    def check_opus(self, path, recorded=None):
        info = run("opusinfo", str(path))
        self.assertIn("Channels: 1", info)
        self.assertIn("Original sample rate: 22050 Hz", info)
        self.assertRegex(info, r"TITLE=Orvane \d{4}-\d\d-\d\d \d\d:\d\d")
        self.assertRegex(info, r"DATE=\d{4}-\d\d-\d\d")
        with tempfile.TemporaryDirectory() as scratch:
            wav = Path(scratch) / "back.wav"
            run("opusdec", "--quiet", "--rate", str(RATE), str(path), str(wav))
            _, samples = read_wav(wav)
        self.check_tone(samples, recorded)
        return info

    def test_a_tone_saves_as_flac_and_as_opus_by_the_type_chosen(self):
        started = self.start_recording()
        self.record_for(test_save.RECORD_SECONDS, started)
        offered, confirmed = self.save_with_type(test_save.IDM_SAVERECORDING,
                                                 self.folder / "talk", FLAC)
        self.assertEqual(offered, TYPE_LABELS[WAV], "WAV is offered first")
        flac = self.folder / "talk.flac"
        self.wait_saved(flac)
        self.check_flac(flac, confirmed - started)

        offered, _ = self.save_with_type(test_save.IDM_SAVERECORDING, self.folder / "talk", OPUS)
        self.assertEqual(offered, TYPE_LABELS[FLAC], "the type written last is offered")
        opus = self.folder / "talk.opus"
        self.wait_saved(opus)
        self.check_opus(opus)

        # A known extension typed wins over the list, in any case, and gets
        # no second one.
        offered, _ = self.save_with_type(test_save.IDM_SAVERECORDING,
                                         self.folder / "shout.OPUS", WAV)
        self.assertEqual(offered, TYPE_LABELS[OPUS])
        shout = self.folder / "shout.OPUS"
        self.wait_saved(shout)
        self.check_opus(shout)
        self.assertEqual(self.folder_names(), ["shout.OPUS", "talk.flac", "talk.opus"])
        self.assertIsNone(self.session.program.process.poll(), "saving ended the program")

    def test_the_last_recording_saves_as_opus(self):
        started = self.start_recording()
        self.record_for(3, started)
        self.session.click(IDC_RESET)
        # The entry saves once the copy is kept as the last recording.
        folder = self.session.copies_folder()
        wait.until(lambda: list(folder.glob("last-*.wav")), 10, f"the last recording in {folder}")
        self.save_with_type(IDM_SAVELASTRECORDING, self.folder / "last", OPUS, tries=4)
        last = self.folder / "last.opus"
        self.wait_saved(last)
        info = self.check_opus(last)
        self.assertRegex(info, r"Playback length: 0m:0[2-4]\.\d+s")


if __name__ == "__main__":
    unittest.main()
