"""Ending the program (EXIT, the Close command), the About box of the system
menu, and the one error box, for a machine without a microphone."""

import unittest

from harness import wait
from harness.case import SessionCase

SC_CLOSE = 0xF060
IDM_ABOUTBOX = 0x0010
WM_COMMAND = 0x0111
IDOK = 1
ABOUT_TITLE = "バージョン情報 Orvane"


class Ending(SessionCase):
    audio = True

    def windows(self, title):
        return [line.split("\t") for line in self.session.probe.ask("windows", title)]

    def assert_nothing_left(self):
        self.wait_program_end()
        processes = [line.split("\t")[1].lower() for line in self.session.probe.ask("processes")]
        self.assertNotIn("orvane.exe", processes, "an Orvane.exe process is still listed")
        self.assertEqual(self.windows("Orvane") + self.windows("Orvane V0.02"), [],
                         "a window of the program is still there")

    def start_recording(self):
        self.start()
        self.wait_first_paint()
        self.session.click(1006)
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, "the recorder to run")

    def test_exit_button_ends_the_program(self):
        self.start_recording()
        self.session.click(IDOK)
        self.assert_nothing_left()

    def test_close_command_ends_the_program(self):
        self.start_recording()
        self.session.syscommand(SC_CLOSE)
        self.assert_nothing_left()

    def test_about_box_opens_from_the_system_command_and_closes(self):
        self.start()
        self.wait_first_paint()
        self.session.syscommand(IDM_ABOUTBOX)
        boxes = wait.until(lambda: [w for w in self.windows(ABOUT_TITLE) if w[2] == "1"], 10,
                           f'a visible window "{ABOUT_TITLE}"')
        texts = [line.split("\t")[3] for line in self.session.probe.ask("children", boxes[0][0])]
        self.assertIn("Orvane Version 1.0", texts)
        self.session.probe.ask("post", boxes[0][0], WM_COMMAND, IDOK)
        wait.until(lambda: not self.windows(ABOUT_TITLE), 10, "the About box to close")
        self.assertIsNone(self.session.program.process.poll(), "closing the About box ended the program")


class NoMicrophone(SessionCase):
    audio = False          # no PulseAudio daemon: Wine has no capture device

    def test_start_reports_the_missing_input_once_per_frame(self):
        self.start()
        self.wait_first_paint()
        self.session.click(1006)
        boxes = wait.until(lambda: self.session.probe.ask("windows", "ERROR"), 10,
                           'the message box "ERROR"')
        hwnd = boxes[0].split("\t")[0]
        texts = [line.split("\t")[3] for line in self.session.probe.ask("children", hwnd)]
        self.assertTrue(any(t.startswith("オーディオ入力のオープン失敗") for t in texts),
                        f"the box's texts are {texts}")
        self.session.probe.ask("post", hwnd, WM_COMMAND, IDOK)
        wait.until(lambda: not self.session.probe.ask("windows", "ERROR"), 10, "the box to close")
        # The title changes only while a recorder records, which it cannot.
        self.assertEqual(self.session.title(), "Orvane")


if __name__ == "__main__":
    unittest.main()
