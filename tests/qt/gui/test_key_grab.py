"""Hot keys never stick when another client takes the keyboard for a moment
while one is held (a screenshot tool, a global shortcut, another program's
menu): the key's release then goes to that client, not to Orvane.

Each case presses the key through XTest on the test's own X connection,
takes the keyboard from a second connection, releases the key while the
grab lasts, and gives the keyboard back 0, 20, 50 or 500 ms later. Qt
reports a lost focus only after 100 ms, and not at all when the focus
comes back sooner, so the short grabs are the ones it never sees. In the
busy cases the program is stopped (SIGSTOP) from just before the press
until the grab has ended, so that it reads the press, the grab and its end
in one go, as a program busy with something else would.

Afterwards the key reads as up: no mark, start or lap follows on the next
ticks, and a normal press counts as a new press and still works. The key
state is read from the hidden edit 1003, where each tick that sees a hot
key down writes its state word ("FFFFFF80" or "FFFFFF81": the low bit is
the toggle, which only a press of a key that was up flips), and from what
the key does: the marks on the history (Right), the clock going on after
STOP(Lap) (Ctrl) and the clock held after START (Alt).
"""

import os
import signal
import time
import unittest

from gui_case import NativeCase
from harness import layout, wait

import xinput

IDC_KEYCODE = 1003
IDC_START = 1006
IDC_STOPLAP = 1007
GRABS_MS = (0, 20, 50, 500)
# The shortest chart the settings allow: a new history column every 0.6 s,
# and five minutes of room for every case.
MAX_MINUTES = 5
DOWN_BIT = 0x8000


class KeyGrab(NativeCase):
    audio = True  # START opens the microphone, which must exist

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            # A key held past the repeat delay would come as a train of
            # presses, each of which may flip the toggle the cases count.
            cls.session.x.set_auto_repeat(False)
            cls.grabber = xinput.Display(cls.session.display)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.grabber.close()
        super().tearDownClass()

    # ----- reading the program -------------------------------------------

    def toggle(self):
        """The key's toggle as the last tick that saw it down wrote it (0
        before any)."""
        text = self.session.text(IDC_KEYCODE).strip()
        return int(text, 16) & 1 if text else 0

    def wait_press_seen(self, toggle, what):
        """Until a tick sees the key down with this toggle."""
        texts = []

        def seen():
            texts.append(self.session.text(IDC_KEYCODE).strip())
            word = int(texts[-1], 16) if texts[-1] else 0
            return bool(word & DOWN_BIT) and word & 1 == toggle

        try:
            wait.until(seen, 3, what)
        except wait.Timeout as e:
            raise wait.Timeout(f"{e}; edit 1003 read {texts[-1]!r}") from None

    def marked_columns(self, shot):
        """History columns with a mark: white up to the chart's top row,
        which the tone's own column never reaches."""
        c = self.chart
        return [j for j in range(c.right - c.left) if shot.pixel(c.left + j, c.top) == layout.WHITE]

    # ----- what each key does, and that it no longer does it ---------------

    def no_mark_follows(self, key):
        self.session.ask("paints")  # the program's event loop has turned since the ungrab
        released = self.current_column()

        def advanced():
            shot = self.session.shot()
            columns = layout.drawn_columns(shot, self.chart)
            return shot if columns and columns[-1] >= released + 3 else None

        shot = wait.until(advanced, 15, "three more history columns")
        # A request made by the last tick that saw the key down marks the
        # column drawn by the next tick: at most one column on.
        late = [j for j in self.marked_columns(shot) if j >= released + 2]
        if late:
            path = self.session.keep(shot, f"marks-after-{key}.png")
            self.fail(f"{key} went on marking after its release: columns {late} "
                      f"(released in column {released}; screenshot {path})")

    def no_start_follows(self, key):
        self.session.click(IDC_STOPLAP)
        # A held Ctrl starts the clock again at the next tick: it never
        # stands still for a whole second.
        still = {"image": None, "since": 0.0}

        def stands_still():
            image, now = self.digit_image(), time.monotonic()
            if image != still["image"]:
                still["image"], still["since"] = image, now
            return now - still["since"] >= 1.3

        try:
            wait.until(stands_still, 5, "the clock to stand still after STOP(Lap)")
        except wait.Timeout:
            self.fail(f"{key} went on starting the clock after its release")

    def no_lap_follows(self, key):
        stopped = self.digit_image()
        self.session.click(IDC_START)
        # A held Alt stops the clock at every tick, before it is drawn.
        try:
            wait.until(lambda: self.digit_image() != stopped, 3, "the clock to run after START")
        except wait.Timeout:
            self.fail(f"{key} went on stopping the clock after its release")

    # ----- the cases -----------------------------------------------------

    def start_recording(self):
        self.start(dwords={"MaxTimeLength": MAX_MINUTES})
        self.wait_first_paint()
        self.session.click(IDC_START)
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, "the recorder to run")
        self.session.x.focus(self.session.x_window())

    def grab_during_release(self, key, grab_ms, busy):
        """Press the key, grab the keyboard from the second connection,
        release the key, ungrab after grab_ms. Returns the toggle the
        program had before the press."""
        x = self.session.x
        process = self.session.program.process
        before = self.toggle()
        if busy:
            os.kill(process.pid, signal.SIGSTOP)
        try:
            x.key(key, True)
            if not busy:
                self.wait_press_seen(1 - before, f"the program to see {key} down")
            self.grabber.grab_keyboard()
            try:
                x.key(key, False)
                time.sleep(grab_ms / 1000)  # how long the other client keeps the keyboard
            finally:
                self.grabber.ungrab_keyboard()
        finally:
            if busy:
                os.kill(process.pid, signal.SIGCONT)
            x.key(key, False)  # the server ignores the release of a key that is up
        return before

    def normal_press_and_release(self, key, what):
        """A press that must flip the toggle: the key read as up before it."""
        expected = 1 - self.toggle()
        self.session.x.key(key, True)
        try:
            self.wait_press_seen(expected, f"{key} to read as a new press {what}")
        except wait.Timeout:
            self.fail(f"{key} still read as held {what}: a new press did not toggle it")
        finally:
            self.session.x.key(key, False)

    def run_table(self, key, none_follows):
        self.start_recording()
        for busy in (False, True):
            for grab_ms in GRABS_MS:
                with self.subTest(key=key, grab_ms=grab_ms, busy=busy):
                    before = self.grab_during_release(key, grab_ms, busy)
                    none_follows(key)
                    if busy:
                        # Read only after the grab had begun: it never counted.
                        self.assertEqual(self.toggle(), before,
                                         f"{key}'s press, read only with the grab, counted")
                # A case of its own, so that a key left held by a failed case
                # is let go before the next.
                with self.subTest(key=key, grab_ms=grab_ms, busy=busy, then="a normal press"):
                    self.normal_press_and_release(key, f"after a {grab_ms} ms grab")
        with self.subTest(key=key, after="a normal press and release"):
            none_follows(key)

    def test_right_arrow_marks_no_more(self):
        self.run_table("Right", self.no_mark_follows)

    def test_right_ctrl_starts_no_more(self):
        self.run_table("Control_R", self.no_start_follows)

    def test_left_alt_laps_no_more(self):
        self.run_table("Alt_L", self.no_lap_follows)


if __name__ == "__main__":
    unittest.main()
