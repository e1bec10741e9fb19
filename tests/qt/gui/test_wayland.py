"""The built native orvane on weston, a Wayland compositor of the test's
own (wayland.py). Headless, at integer output scales: it starts on Qt's
Wayland platform, draws its window as the raster does, its context menu
holds its entries, the inspector calls the on-screen checks unsupported
rather than passing them, and each X-only path reports its fallback. On
weston's x11 backend inside Xvfb, driven with XTest and xdotool: START by
a click and by the Ctrl keys, STOP(Lap) by Alt; a key held when another
client takes the keyboard is let go; the speaker's display opened from the
menu goes full screen with F11 and comes back, by F11 or by Esc, to the
framed size it had, which is what the settings keep, and no position."""

import tempfile
import unittest
from pathlib import Path

import test_native
import wayland
from gui_case import NativeCase
from harness import layout, raster, wait
from harness.speaker import SPEAKER_TITLE

IDOK = 1
IDC_KEYCODE = 1003
IDC_START = 1006
DOWN_BIT = 0x8000
MAIN_MENU = [("-", False), ("バージョン情報 Orvane(&A)...", True), ("講演者用表示(&P)", True),
             ("講演者へのメッセージ(&M)...", True), ("ネットワーク表示(&N)...", True),
             ("録音を保存(&S)...", False), ("最後の録音を保存(&L)...", False),
             ("録音デバイス(&I)", True)]
SPEAKER_MENU = ["経過時間を表示", "残り時間を表示（第2警告時刻まで）", "全画面表示（F11、ダブルクリック）",
                "閉じる"]
MAIN_TITLE = "Orvane"


def menu_entries(answer):
    """The inspector's answer to "menu" or "popup" as [(text, enabled)]."""
    fields = answer.split("\t")
    return [(text, enabled == "1") for text, enabled in zip(fields[0::2], fields[1::2])]


class WaylandCase(NativeCase):
    with_input = False
    scale = 1

    @classmethod
    def setUpClass(cls):
        cls.session = wayland.WaylandSession(cls.__name__, cls.with_input, cls.scale, cls.audio)
        try:
            cls.session.start()
        except BaseException:
            cls.session.close()
            raise


class Headless(WaylandCase):
    audio = False

    def test_starts_on_wayland_and_draws_as_the_raster_does(self):
        program = self.start()  # headless: until its first paint reached the compositor
        self.assertEqual(self.session.ask("platform"), "wayland")
        # In the output's pixels: Qt scales the window by the output's scale.
        self.assertEqual(program.client_size, (642 * self.scale, 352 * self.scale))
        # The raster at the output's scale, one pixel to each of the
        # output's, as the program's raster draws it at that scale.
        device = (642 * self.scale, 352 * self.scale)
        with tempfile.TemporaryDirectory() as tmp:
            drawn = Path(tmp) / "drawn.ppm"
            self.assertEqual(self.session.ask(f"drawn {drawn}"), f"saved {device[0]} {device[1]}")
            width, _, expected = raster.first_paint(15, device)
            _, _, shown = raster.read_ppm(drawn)
            kept = self.session.artifacts / f"wayland-drawn-x{self.scale}.ppm"
            kept.write_bytes(drawn.read_bytes())
        regions = raster.pen_regions(layout.Chart(642, 352))  # no text inside
        regions["background under the digits"] = raster.BACKGROUND_UNDER_THE_DIGITS
        for name, rect in regions.items():
            with self.subTest(region=name):
                scaled = {name: tuple(v * self.scale for v in rect)}
                self.assertEqual(raster.differences(raster.pixel_reader(width, shown),
                                                    raster.pixel_reader(width, expected),
                                                    scaled, "drawn"), [], f"(kept: {kept})")

    def test_the_context_menu_holds_its_entries(self):
        self.start()
        self.assertEqual(menu_entries(self.session.ask("menu")), MAIN_MENU)

    def test_what_cannot_be_checked_says_so_and_x_paths_fall_back(self):
        self.start(dwords={"SpeakerOpen": 1})
        wait.until(lambda: (s := self.speaker()) and s[2], 10, "the speaker's first paint")
        cases = [  # (command, answer)
            ("onscreen", "unsupported wayland"),
            ("speakeronscreen", "unsupported wayland backing"),
            ("paths", "focus\tqt\tspeaker\tbacking\tsendbuffer\tnone"),
            ("sendbuffer", "0"),
        ]
        for command, answer in cases:
            with self.subTest(command=command):
                self.assertEqual(self.session.ask(command, timeout=20), answer)


class HeadlessScaled(Headless):
    scale = 2


class Keys(WaylandCase, test_native.Keys):
    """The native window's START and STOP(Lap) by click and keys, through
    weston's seat."""
    with_input = True
    audio = True


class Speaker(WaylandCase):
    """The speaker's display from the menu, full screen and back."""
    with_input = True
    audio = True  # START opens the microphone, which must exist

    def open_speaker_from_the_menu(self):
        ox, oy = self.session.program.origin
        self.session.xdotool("mousemove", "--sync", str(ox + self.chart.left + 20),
                             str(oy + self.chart.top + 20), "click", "3")
        entries = wait.until(lambda: (a := self.session.ask("popup")) != "-" and a, 10,
                             "the context menu")
        self.assertEqual(menu_entries(entries), MAIN_MENU)
        self.session.xdotool("key", "p")
        rect, full, _ = wait.until(lambda: (s := self.speaker()) and s[2] and s, 10,
                                   "the speaker's display's first paint")
        self.assertFalse(full)
        self.assertEqual(self.session.ask("paths"),
                         "focus\tqt\tspeaker\tbacking\tsendbuffer\tnone")
        # weston gives the keyboard to the window it has just mapped.
        wait.until(lambda: self.session.ask("focus") == SPEAKER_TITLE, 10,
                   "the speaker's display to have the keyboard")
        return rect[2:]

    def exit_and_read_settings(self):
        # weston placed the speaker's display where it liked, maybe over
        # EXIT: its window switcher (Super+Tab) brings the main window up.
        def main_in_front():
            if self.session.ask("focus") == MAIN_TITLE:
                return True
            self.session.xdotool("key", "super+Tab")
            return False

        wait.until(main_in_front, 10, "the main window in front")
        self.session.click(IDOK)
        self.assertEqual(self.wait_program_end(), 0)
        return wayland.settings_of(self.session)

    def test_full_screen_and_back_to_the_framed_size(self):
        for way_back in ("F11", "Escape"):
            with self.subTest(way_back=way_back):
                self.start()
                self.wait_first_paint()
                framed = self.open_speaker_from_the_menu()
                self.session.xdotool("key", "F11")
                wait.until(lambda: (s := self.speaker()) and s[1] and s, 10,
                           "the speaker's display full screen")
                wait.until(lambda: self.speaker()[0][2:] == wayland.OUTPUT, 10,
                           "the speaker's display the output's size")
                # Its own menu, on the whole output now.
                self.session.xdotool("mousemove", "--sync", str(wayland.OUTPUT[0] // 2),
                                     str(wayland.OUTPUT[1] // 2), "click", "3")
                entries = wait.until(lambda: (a := self.session.ask("popup")) != "-" and a, 10,
                                     "the speaker's menu")
                self.assertEqual([text for text, _ in menu_entries(entries)], SPEAKER_MENU)
                self.session.xdotool("key", "Escape")
                wait.until(lambda: self.session.ask("popup") == "-", 10, "the menu closed")
                self.assertTrue(self.speaker()[1], "Esc on the menu left full screen")

                self.session.xdotool("key", way_back)
                try:
                    wait.until(lambda: (s := self.speaker()) and not s[1] and
                               s[0][2:] == framed, 10, "the framed size again")
                except wait.Timeout:
                    path = self.session.keep(self.session.shot(), f"speaker-after-{way_back}.png")
                    self.fail(f"after {way_back} the speaker's display is {self.speaker()}, not "
                              f"framed at {framed} as before full screen (screenshot: {path})")
                settings = self.exit_and_read_settings()
                self.assertEqual((int(settings.get("SpeakerWidth", 0)),
                                  int(settings.get("SpeakerHeight", 0))), framed)

    def test_the_position_is_not_kept(self):
        # A compositor places a framed window where it likes.
        self.start()
        self.wait_first_paint()
        framed = self.open_speaker_from_the_menu()
        settings = self.exit_and_read_settings()
        self.assertEqual(settings.get("SpeakerOpen"), "1")
        self.assertEqual((int(settings["SpeakerWidth"]), int(settings["SpeakerHeight"])), framed)
        for name in ("SpeakerLeft", "SpeakerTop"):
            with self.subTest(name=name):
                self.assertNotIn(name, settings)



class FocusLoss(WaylandCase):
    """A key held when another client takes the keyboard: its release goes
    to that client, and Qt's own focus events must let it go."""
    with_input = True
    audio = True  # START opens the microphone, which must exist

    def key_word(self):
        """The state word the last tick that saw a hot key down wrote (0 before any)."""
        text = self.session.text(IDC_KEYCODE).strip()
        return int(text, 16) if text else 0

    def wait_press_seen(self, toggle, what):
        wait.until(lambda: (w := self.key_word()) & DOWN_BIT and w & 1 == toggle, 3, what)

    def test_a_key_held_is_let_go_when_another_client_takes_the_keyboard(self):
        x = self.session.x
        self.start()
        self.wait_first_paint()
        self.session.click(IDC_START)
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, "the recorder to run")
        x.focus(self.session.x_window())
        for key in ("Right", "Control_R", "Alt_L"):
            with self.subTest(key=key):
                toggle = 1 - (self.key_word() & 1)
                x.key(key, True)
                try:
                    self.wait_press_seen(toggle, f"the program to see {key} down")
                    self.session.take_focus()
                    wait.until(lambda: self.session.ask("focus") == "-", 10,
                               "the other client to take the keyboard")
                finally:
                    x.key(key, False)  # to the other client
                    self.session.give_focus_back()
                wait.until(lambda: self.session.ask("focus").startswith("Orvane"), 10,
                           "the keyboard back with the program")
                # Let go, the key's next press is a new one and flips the toggle.
                toggle = 1 - (self.key_word() & 1)
                x.key(key, True)
                try:
                    self.wait_press_seen(toggle, f"{key} to read as a new press")
                finally:
                    x.key(key, False)


if __name__ == "__main__":
    unittest.main()
