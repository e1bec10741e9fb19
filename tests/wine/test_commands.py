"""Ending the program (EXIT, the Close command), the About box of the system
menu, and the one error box, for a machine without a microphone."""

import time
import unittest

from harness import probe, wait
from harness.case import SessionCase

SC_CLOSE = 0xF060
IDM_ABOUTBOX = 0x0010
WM_COMMAND = 0x0111
IDOK = 1
IDC_REDRAW = 1004
IDC_START = 1006
IDC_STOPLAP = 1007
IDC_RESET = 1008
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
        texts = [probe.fields(line)[3] for line in self.session.probe.ask("children", boxes[0][0])]
        self.assertIn("Orvane Version 1.0", texts)
        self.session.probe.ask("post", boxes[0][0], WM_COMMAND, IDOK)
        wait.until(lambda: not self.windows(ABOUT_TITLE), 10, "the About box to close")
        self.assertIsNone(self.session.program.process.poll(), "closing the About box ended the program")


class NoMicrophone(SessionCase):
    audio = False          # no PulseAudio daemon: Wine has no capture device

    FAILURE_TEXT = ("オーディオ入力のオープン失敗 \n又はメモリ確保失敗です \n"
                    "音量グラフは表示できません ")

    def boxes(self):
        return [probe.fields(line)[0] for line in self.session.probe.ask("windows", "ERROR")]

    def wait_one_box(self):
        boxes = wait.until(self.boxes, 10, 'the message box "ERROR"')
        self.assertEqual(len(boxes), 1, "more than one capture failure box is open")
        return boxes[0]

    def close_box(self, hwnd):
        self.session.probe.ask("post", hwnd, WM_COMMAND, IDOK)
        wait.until(lambda: not self.boxes(), 10, "the box to close")

    def assert_no_box_during(self, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.assertEqual(self.boxes(), [], what)
            time.sleep(0.2)

    def test_one_report_per_command_and_none_from_repaints(self):
        self.start()
        self.wait_first_paint()
        self.session.click(IDC_START)
        hwnd = self.wait_one_box()
        texts = [probe.fields(line)[3] for line in self.session.probe.ask("children", hwnd)]
        self.assertIn(self.FAILURE_TEXT, texts)

        # While the box is up the clock ticks on and further commands that
        # draw the frame open no second box.
        self.session.click(IDC_REDRAW)
        self.session.click(IDC_START)
        time.sleep(1.5)
        self.assertEqual(self.boxes(), [hwnd], "a second box opened over the first")

        # Closing the box repaints the dialog; that repaint reports nothing.
        self.close_box(hwnd)
        self.assert_no_box_during(3.0, "the repaint after closing the box opened it again")
        self.assertIsNone(self.session.program.process.poll(), "the program ended")
        # The title changes only while a recorder records, which it cannot.
        self.assertEqual(self.session.title(), "Orvane")

        # REDRAW while the clock runs reports the failed recorder again.
        self.session.click(IDC_REDRAW)
        self.close_box(self.wait_one_box())

        # Once stopped, nothing reports any more; RESET frees the recorder.
        self.session.click(IDC_STOPLAP)
        self.session.click(IDC_REDRAW)
        self.session.click(IDC_RESET)
        self.assert_no_box_during(2.0, "a stopped clock reported the failure")

    def test_held_ctrl_opens_a_single_box(self):
        self.start()
        self.wait_first_paint()
        self.session.key_down("Control_L")
        try:
            hwnd = self.wait_one_box()
            # Every tick with Ctrl down runs START; the box on screen holds
            # back the rest.
            time.sleep(2.0)
            self.assertEqual(self.boxes(), [hwnd], "a held Ctrl stacked up boxes")
        finally:
            self.session.key_up("Control_L")
        self.close_box(hwnd)
        self.assert_no_box_during(2.0, "closing the box opened another")
        self.session.click(IDOK)
        self.wait_program_end()


if __name__ == "__main__":
    unittest.main()
