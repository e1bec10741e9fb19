"""The speaker's display of the real Orvane.exe: its entry in the system
menu opens a second top-level window where the stored values put it, with
the same text as the main window's digits, green at first and red after
the second alarm time, flashing for ten seconds from it, the chair's
message below the digits, and full screen with F11 and again at the next
start."""

import time
import unittest

from harness import digits, flash, probe, wait
from harness.case import SessionCase
from harness.desktop import SCREEN
from harness.speaker import AMBER, GREEN, PLACE, RED, SPEAKER_TITLE, placed_at

IDC_START = 1006
IDC_STOPLAP = 1007
IDM_SPEAKER = 0x0040
SPEAKER_ENTRY = "講演者用表示(&P)"
FULL = (0, 0) + SCREEN  # left, top, right, bottom
SC_CLOSE = 0xF060
IDOK = 1
IDC_RESET = 1008
IDC_MESSAGE_TEXT = 1020
IDC_MESSAGE_READY1 = 1021
IDC_MESSAGE_CLEAR = 1025
IDM_SPEAKERMESSAGE = 0x0070
MESSAGE_TITLE = "講演者へのメッセージ"
WM_COMMAND = 0x0111
BLACK = (0, 0, 0)


def glyph_runs(shot, rect):
    """The speaker's digits as glyph shapes, whatever their colour: runs of
    columns holding a pixel other than the background, read at the
    client's top left corner."""
    x, y, w, h = rect
    background = shot.screen_pixel(x + 1, y + 1)
    rows = [[shot.screen_pixel(x + dx, y + dy) for dx in range(w)] for dy in range(h)]
    ink = [any(row[c] != background for row in rows) for c in range(w)]
    glyphs, c = [], 0
    while c < w:
        if ink[c]:
            start = c
            while c < w and ink[c]:
                c += 1
            shape = tuple(tuple(p != background for p in row[start:c]) for row in rows)
            glyphs.append(digits.Glyph(shape, False))
        else:
            c += 1
    return glyphs


class SpeakerDisplay(SessionCase):
    audio = True  # START opens the microphone, which must exist

    def speaker_window(self):
        return wait.until(lambda: self.session.visible_window(SPEAKER_TITLE), 10,
                          "the speaker's display")

    def colours(self):
        return flash.colours(self.session.shot(), PLACE)

    def test_opens_from_the_system_menu_and_follows_the_main_display(self):
        clock = self.start_with_a_clock_reader(dwords=placed_at(PLACE),
                                               strings={"Ring1Time": "00:12", "Ring2Time": "00:15"})

        entries = [probe.fields(i) for i in self.session.probe.ask("sysmenu")]
        self.assertIn(["item", "0x0040", SPEAKER_ENTRY], entries)
        self.session.syscommand(IDM_SPEAKER)
        self.speaker_window()

        # "00:00" in green: four equal digits around a colon.
        first = wait.until(lambda: (lambda g: g if len(g) == 5 else None)(
            glyph_runs(self.session.shot(), PLACE)), 10, "five glyphs on the speaker's display")
        zero, colon = first[0], first[2]
        self.assertTrue(first[1] == first[3] == first[4] == zero)
        self.assertFalse(colon == zero)
        self.assertIn(GREEN, self.colours())
        self.assertNotIn(RED, self.colours())

        self.session.click(IDC_START)
        # The alarms come after the digits are learned: their beeps hold the tick.
        clock.reader.learn_running(self.session.shot, time.monotonic())
        wait.until(lambda: AMBER in self.colours(), 10, "amber after the first alarm time")
        wait.until(lambda: RED in self.colours(), 10, "red after the second alarm time")
        self.assertNotIn(GREEN, self.colours())

        # Stopped, both show one text: where the main display's characters
        # are equal the speaker's glyphs are, its zeros are the zero of its
        # first paint, and its colon stays.
        self.session.click(IDC_STOPLAP)
        main = clock.wait_for(lambda t: "?" not in t and t == clock.text(), 5,
                              "the main display to stand still")
        self.assertRegex(main, r"^00:[12]\d$")
        shown = wait.until(lambda: (lambda g: g if len(g) == 5 else None)(
            glyph_runs(self.session.shot(), PLACE)), 5, "the speaker's digits")
        for i, a in enumerate(main):
            for j, b in enumerate(main):
                self.assertEqual(shown[i] == shown[j], a == b,
                                 f"glyphs {i} and {j} of {main!r} on the speaker's display")
            if a == "0":
                self.assertTrue(shown[i] == zero, f"glyph {i} of {main!r} is not its zero")
        self.assertTrue(shown[2] == colon)
        self.assertIn(RED, self.colours())

        # F11 makes it cover the screen; the next start opens it so again,
        # from the values it wrote to the registry.
        self.session.press_key_in(SPEAKER_TITLE, "F11")
        wait.until(lambda: self.window_rect() == FULL, 10, "the speaker's display full screen")
        self.session.syscommand(SC_CLOSE)
        self.wait_program_end()
        self.session.start_program(keep_settings=True)
        wait.until(lambda: self.window_rect() == FULL, 20,
                   "the speaker's display reopened full screen")

    def test_digits_flash_at_the_second_alarm_then_stay_red(self):
        self.start(dwords=placed_at(PLACE), strings={"Ring1Time": "00:01", "Ring2Time": "00:03"})
        self.wait_first_paint()
        self.session.syscommand(IDM_SPEAKER)
        self.speaker_window()
        wait.until(lambda: GREEN in self.colours(), 10, "green digits on the speaker's display")
        self.session.click(IDC_START)
        started = time.monotonic()
        # Through the ten flashing seconds: shots of red digits and shots of
        # the background alone.
        lit, dark = flash.lit_and_dark(self.session.shot, PLACE, started, 3)
        self.assertIsNotNone(lit, "red digits while flashing")
        self.assertIsNotNone(dark, "a dark half: the background alone")
        self.session.keep(lit, "speaker-flash-lit.png")
        self.session.keep(dark, "speaker-flash-dark.png")
        flash.wait_past_the_flash(started, 3)
        for _ in range(12):
            self.assertIn(RED, self.colours(), "red digits after the flash")
            time.sleep(0.15)

    def test_a_message_from_the_chair_shows_below_the_digits_until_cleared(self):
        x, y, w, h = PLACE
        self.start(dwords=placed_at(PLACE))
        self.wait_first_paint()
        self.session.syscommand(IDM_SPEAKER)
        self.speaker_window()
        wait.until(lambda: GREEN in self.colours(), 10, "green digits on the speaker's display")
        strip = (x, y + h * 3 // 4, w, h // 4)

        def strip_colours():
            shot = self.session.shot()
            sx, sy, sw, sh = strip
            return {shot.screen_pixel(px, py) for py in range(sy, sy + sh, 2)
                    for px in range(sx, sx + sw, 2)}
        self.assertNotIn(BLACK, strip_colours())

        entries = [probe.fields(i) for i in self.session.probe.ask("sysmenu")]
        self.assertIn(["item", "0x0070", "講演者へのメッセージ(&M)..."], entries)
        self.session.syscommand(IDM_SPEAKERMESSAGE)

        small = wait.until(lambda: self.session.visible_window(MESSAGE_TITLE), 10,
                           "the message's small window")
        # Beside the main window, over neither window's digits.
        left, top, right, bottom = (int(v) for v in self.session.probe.ask("rect", small)[0]
                                    .split("\t"))
        mw, mh, mx, my = (int(v) for v in self.session.probe.ask("client")[0].split("\t"))

        def apart(a, b):  # (left, top, right, bottom)
            return a[2] <= b[0] or b[2] <= a[0] or a[3] <= b[1] or b[3] <= a[1]
        self.assertTrue(apart((left, top, right, bottom), (mx, my, mx + mw, my + mh)),
                        "over the main window")
        self.assertTrue(apart((left, top, right, bottom), (x, y, x + w, y + h)),
                        "over the speaker's display")

        self.session.probe.ask("post", small, WM_COMMAND, IDC_MESSAGE_READY1)
        wait.until(lambda: BLACK in strip_colours(), 10, "the message below the digits")
        self.assertIn(GREEN, self.colours(), "the digits stay")
        self.session.keep(self.session.shot(), "speaker-message.png")
        self.session.probe.ask("post", small, WM_COMMAND, IDC_MESSAGE_CLEAR)
        wait.until(lambda: BLACK not in strip_colours(), 10, "the message cleared")

        # A typed one, shown by Enter (the dialog's OK); RESET clears it.
        self.session.probe.ask("dlgsettext", small, IDC_MESSAGE_TEXT, "Q&A")
        self.session.probe.ask("post", small, WM_COMMAND, IDOK)
        wait.until(lambda: BLACK in strip_colours(), 10, "the typed message")
        self.assertEqual(self.session.visible_window(MESSAGE_TITLE), small,
                         "Enter leaves the small window open")
        self.session.click(IDC_RESET)
        wait.until(lambda: BLACK not in strip_colours(), 10, "the message gone at RESET")

    def window_rect(self):
        hwnd = self.speaker_window()
        return tuple(int(v) for v in self.session.probe.ask("rect", hwnd)[0].split("\t"))


if __name__ == "__main__":
    unittest.main()
