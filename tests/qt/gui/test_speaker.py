"""The speaker's display of the built native orvane on a private Xvfb
display: opened from the right-click menu where it was remembered, the same
text as the main window, green before the first alarm time, amber, then red
after the second, counting down from its own menu, flashing for ten seconds at the second
alarm and red after, the chair's message below the digits, full screen on the
screen's exact geometry with F11, open again as it was at the next start,
and room on the X connection for a whole full-screen second."""

import time
import unittest
from pathlib import Path

from gui_case import BACKGROUND, NativeCase
from harness import flash, wait
from harness.desktop import SCREEN
from harness.speaker import AMBER, GREEN, PLACE, RED, placed_at

IDC_START = 1006
IDC_STOPLAP = 1007
IDC_RESET = 1008
IDC_MESSAGE_TEXT = 1020
IDC_MESSAGE_READY1 = 1021
IDC_MESSAGE_CLEAR = 1025
MESSAGE_TITLE = "講演者へのメッセージ"
BLACK = (0, 0, 0)


class Speaker(NativeCase):
    audio = True  # START opens the microphone, which must exist

    def paints(self):
        return int(self.session.ask("speaker").split("\t")[5])

    def open_from_the_menu(self):
        self.session.choose_in_context_menu(self.chart, "p")  # its entry's mnemonic
        wait.until(lambda: self.speaker() is not None, 10, "the speaker's display to open")

    def test_the_x_connection_holds_a_full_screen_second(self):
        # The socket takes requests only while under a quarter of its send
        # buffer is unread: a new second full screen must not make the
        # window's thread wait for the X server. The kernel grants twice what
        # is asked, up to its limit.
        wanted = 4 * 1024 * 1024
        limit = int(Path("/proc/sys/net/core/wmem_max").read_text())
        self.start()
        self.wait_first_paint()
        self.assertEqual(int(self.session.ask("sendbuffer")), 2 * min(wanted, limit))

    def test_follows_the_main_display_goes_full_screen_and_is_reopened(self):
        x, y, w, h = PLACE
        clock = self.start_with_a_clock_reader(dwords=placed_at(PLACE),
                                               strings={"Ring1Time": "00:12", "Ring2Time": "00:15"})

        self.open_from_the_menu()
        rect, full, text = wait.until(
            lambda: (s := self.speaker()) and s[2] and s, 10, "the speaker's first paint")
        self.assertEqual(rect, PLACE, "where the settings put it")
        self.assertFalse(full)
        self.assertEqual(text, "00:00")
        colours = wait.until(lambda: (lambda c: c if GREEN in c else None)(self.colours_in(PLACE)),
                             10, "green digits on the speaker's display")
        self.assertIn(BACKGROUND, colours, "the main display's background")
        self.assertNotIn(RED, colours)

        self.session.click(IDC_START)
        # The alarms come after the digits are learned: their beeps hold the tick.
        clock.reader.learn_running(self.session.shot, time.monotonic())
        wait.until(lambda: AMBER in self.colours_in(PLACE), 10,
                   "amber digits after the first alarm time")
        wait.until(lambda: RED in self.colours_in(PLACE), 10,
                   "red digits after the second alarm time")
        self.assertNotIn(GREEN, self.colours_in(PLACE))

        # Frozen by STOP(Lap), both show one and the same text.
        self.session.click(IDC_STOPLAP)
        main = clock.wait_for(lambda t: t == clock.text() and "?" not in t, 5,
                              "the main display to stand still")
        self.assertEqual(self.speaker()[2], main)
        self.assertRegex(main, r"^00:[12]\d$")
        # Nothing changes while stopped, so the ticks draw nothing on it.
        self.assertEqual(len(wait.changes_during(self.paints, 2.0)), 1,
                         "the speaker's display was drawn again with nothing changed")

        # Its own context menu's second entry counts down: the time over
        # the second alarm time, with a "+".
        self.session.choose_in_menu_at(x + w // 2, y + h // 2, "Down", "Down", "Return",
                                       what="the speaker's menu")
        over = int(main[3:]) - 15
        wait.until(lambda: self.speaker()[2] == f"+00:{over:02d}", 10, "the time over, counting down")

        # F11 on the speaker's window: full screen on the screen's geometry.
        window = self.speaker_window()
        self.session.x.focus(window)
        self.session.xdotool("key", "F11")
        wait.until(lambda: (s := self.speaker()) and s[1] and s[0] == (0, 0) + SCREEN, 10,
                   "the speaker's display full screen")
        corners = self.colours_in((0, 0, 4, 4)) | self.colours_in((SCREEN[0] - 4,
                                                                   SCREEN[1] - 4, 4, 4))
        self.assertEqual(corners, {BACKGROUND}, "the whole screen is the speaker's")
        wait.until(lambda: RED in self.colours_in((0, 0) + SCREEN), 10, "red full screen")

        # Esc brings it back where it was; a double click makes it full screen again.
        self.session.xdotool("key", "Escape")
        wait.until(lambda: (s := self.speaker()) and not s[1] and s[0] == PLACE, 10,
                   "the speaker's display back in its place")
        # Elsewhere than the right click went: --sync waits for a move.
        self.session.xdotool("mousemove", "--sync", str(x + w // 3), str(y + h // 3), "click",
                             "--repeat", "2", "--delay", "80", "1")
        wait.until(lambda: (s := self.speaker()) and s[1] and s[0] == (0, 0) + SCREEN, 10,
                   "the speaker's display full screen after a double click")

        # The next start opens it again as it was.
        self.session.request_close()
        self.wait_program_end()
        settings = (self.session.config / "VARN2012" / "Orvane.conf").read_text(encoding="utf-8")
        self.assertIn("Ring1Time=00:12", settings)
        self.assertIn("Ring2Time=00:15", settings)
        self.session.start_program(keep_settings=True)
        # Counting down, as it was left: the whole time until the second alarm.
        wait.until(lambda: (s := self.speaker()) and s[1] and s[0] == (0, 0) + SCREEN and
                   s[2] == "00:15", 15, "the speaker's display reopened full screen")

    def test_digits_flash_at_the_second_alarm_then_stay_red(self):
        self.start(dwords=placed_at(PLACE, SpeakerOpen=1),
                   strings={"Ring1Time": "00:01", "Ring2Time": "00:03"})
        self.wait_first_paint()
        wait.until(lambda: GREEN in self.colours_in(PLACE), 10, "green digits on the speaker's")
        self.session.click(IDC_START)
        started = time.monotonic()
        # Through the ten flashing seconds: shots of red digits and shots of
        # the background alone.
        lit, dark = flash.lit_and_dark(self.session.shot, PLACE, started, 3)
        self.assertIsNotNone(lit, "red digits while flashing")
        self.assertIsNotNone(dark, "a dark half: the background alone")
        self.assertEqual(flash.colours(dark, PLACE), {BACKGROUND})
        self.session.keep(lit, "speaker-flash-lit.png")
        self.session.keep(dark, "speaker-flash-dark.png")
        # After the ten seconds they stay lit, in red.
        flash.wait_past_the_flash(started, 3)
        for _ in range(12):
            self.assertIn(RED, self.colours_in(PLACE), "red digits after the flash")
            time.sleep(0.15)

    def test_a_message_from_the_chair_shows_below_the_digits_until_cleared(self):
        x, y, w, h = PLACE
        self.start(dwords=placed_at(PLACE, SpeakerOpen=1))
        self.wait_first_paint()
        wait.until(lambda: GREEN in self.colours_in(PLACE), 10, "green digits on the speaker's")
        strip = (x, y + h * 3 // 4, w, h // 4)
        self.assertNotIn(BLACK, self.colours_in(strip))

        small = self.open_message_window()
        self.assertEqual(self.session.ask("modeless title"), MESSAGE_TITLE)
        # Beside the main window, over neither window's digits.
        mw, mh, mx, my = (int(v) for v in self.session.ask("client").split("\t"))

        def apart(a, b):
            return (a[0] + a[2] <= b[0] or b[0] + b[2] <= a[0] or a[1] + a[3] <= b[1] or
                    b[1] + b[3] <= a[1])
        self.assertTrue(apart(small, (mx, my, mw, mh)), f"{small} over the main window")
        self.assertTrue(apart(small, PLACE), f"{small} over the speaker's display")

        # A ready message, shown at once below the digits.
        self.click_in_message_window(IDC_MESSAGE_READY1)
        wait.until(lambda: BLACK in self.colours_in(strip), 10, "the message below the digits")
        self.assertIn(GREEN, self.colours_in(PLACE), "the digits stay")
        self.session.keep(self.session.shot(), "speaker-message.png")
        self.click_in_message_window(IDC_MESSAGE_CLEAR)
        wait.until(lambda: BLACK not in self.colours_in(strip), 10, "the message cleared")

        # A typed one, shown with Enter; RESET clears it.
        self.click_in_message_window(IDC_MESSAGE_TEXT)
        self.session.xdotool("key", "ctrl+a", "BackSpace")
        self.session.xdotool("type", "--delay", "30", "Q&A")
        self.session.xdotool("key", "Return")
        wait.until(lambda: BLACK in self.colours_in(strip), 10, "the typed message")
        wait.until(lambda: self.speaker()[2] == "Q&A", 5, "the typed text on the speaker's")
        self.session.click(IDC_RESET)
        wait.until(lambda: BLACK not in self.colours_in(strip), 10, "the message gone at RESET")
        self.assertIsNotNone(self.message_window(), "the small window stays open")


if __name__ == "__main__":
    unittest.main()
