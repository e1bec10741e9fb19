"""The window on the screen is what the program drew. The native window
hands the screen only the regions whose pixels changed; a region drawn and
never handed over would leave the screen stale. After each thing that
redraws part of the window, the program's inspector paints what is due,
reads the window back from the X server and compares it with its raster,
controls left out."""

import subprocess
import time

from gui_case import BACKGROUND, NativeCase
from harness.speaker import GREEN
from harness import wait

IDC_REDRAW = 1004
IDC_START = 1006
IDC_STOPLAP = 1007


def xdotool(session, *args):
    return subprocess.run(["xdotool", *args], env=session.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=20, check=False)


class ScreenMatches(NativeCase):
    audio = True  # plays 440 Hz at volume 0.5 for the whole class

    def assert_on_screen(self, after):
        answer = self.session.ask("onscreen", timeout=20)
        if not answer.startswith("same "):
            path = self.session.keep(self.session.shot(), f"stale-{after.replace(' ', '-')}.png")
            self.fail(f"after {after}: {answer} (screenshot: {path})")

    def ticks(self, count):
        """Lets the clock tick; the screen must match whenever it is asked."""
        time.sleep(0.1 * count)

    def test_every_redraw_reaches_the_screen(self):
        # The first alarm a few seconds in; the speaker's display opens over
        # part of the window, to be moved away later and uncover it.
        self.start(dwords={"MaxTimeLength": 5, "SpeakerOpen": 1},
                   strings={"Ring1Time": "00:03", "Ring2Time": "00:05"})
        speaker = self.speaker_window()
        xdotool(self.session, "windowmove", "--sync", speaker, "2000", "2000")
        self.wait_first_paint()
        self.assert_on_screen("the first paint")

        self.session.click(IDC_START)
        started = time.monotonic()
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, "the recording to start")
        self.assert_on_screen("START")
        self.wait_level(lambda n: n > 1000, "the tone's level")
        self.ticks(3)
        self.assert_on_screen("a tone")

        self.session.click(IDC_STOPLAP)
        self.ticks(3)
        self.assert_on_screen("a lap")

        self.session.key_down("Right")
        self.ticks(3)
        self.session.key_up("Right")
        self.ticks(2)
        self.assert_on_screen("a mark")

        # Both alarm times past, their beeps sounded.
        wait.until(lambda: time.monotonic() - started >= 7, 15, "both alarms")
        self.assert_on_screen("the alarms")

        self.session.click(IDC_REDRAW)
        self.ticks(3)
        self.assert_on_screen("REDRAW")

        # Over the window and away again: only the uncovered part is
        # painted, from what the screen was last given.
        origin = self.session.program.origin
        xdotool(self.session, "windowmove", "--sync", speaker, str(origin[0] + 100),
                str(origin[1] + 60))
        xdotool(self.session, "windowraise", speaker)
        self.ticks(5)
        xdotool(self.session, "windowmove", "--sync", speaker, "2000", "2000")
        self.ticks(2)
        self.assert_on_screen("the window uncovered")


class SpeakerMatches(NativeCase):
    """The speaker's window hands the X server its pixels through an image
    shared with it, where the server offers that."""
    audio = True
    way = "shared"

    def assert_speaker_on_screen(self, after):
        answer = self.session.ask("speakeronscreen", timeout=20)
        if not answer.startswith("same ") or not answer.endswith(" " + self.way):
            path = self.session.keep(self.session.shot(),
                                     f"speaker-stale-{after.replace(' ', '-')}.png")
            self.fail(f"the speaker's display after {after}: {answer} (screenshot: {path})")

    def wait_speaker_text(self, text, what):
        return wait.until(lambda: (s := self.speaker()) and s[2] == text and s, 15, what)

    def test_the_speakers_display_on_the_screen_is_what_it_drew(self):
        # A new second hands the screen only the digits its drawing touched,
        # framed and full screen; an alarm's colour repaints every digit.
        self.start(dwords={"MaxTimeLength": 5, "SpeakerOpen": 1, "SpeakerLeft": 0,
                           "SpeakerTop": 600, "SpeakerWidth": 400, "SpeakerHeight": 160},
                   strings={"Ring1Time": "00:03", "Ring2Time": "00:07"})
        self.wait_first_paint()
        self.wait_speaker_text("00:00", "the speaker's first paint")
        self.assert_speaker_on_screen("its first paint")

        self.session.click(IDC_START)
        self.wait_speaker_text("00:02", "two seconds on the speaker's display")
        self.assert_speaker_on_screen("two new seconds")
        self.wait_speaker_text("00:03", "the first alarm time")
        self.assert_speaker_on_screen("the first alarm time")

        self.session.x.focus(self.speaker_window())
        xdotool(self.session, "key", "F11")
        wait.until(lambda: (s := self.speaker()) and s[1], 10, "the speaker's display full screen")
        self.wait_speaker_text("00:06", "seconds full screen")
        self.assert_speaker_on_screen("new seconds full screen")
        self.wait_speaker_text("00:07", "the second alarm time")
        self.assert_speaker_on_screen("the second alarm time full screen")
        self.wait_speaker_text("00:10", "seconds full screen past the alarms")
        self.assert_speaker_on_screen("the tens full screen")

    def test_shown_again_while_nothing_else_changes(self):
        # The clock stands and the main window draws nothing new: what the
        # window gives the server on being shown again must still be sent.
        self.start(dwords={"SpeakerOpen": 1, "SpeakerLeft": 0, "SpeakerTop": 600,
                           "SpeakerWidth": 400, "SpeakerHeight": 160})
        self.wait_first_paint()
        place = self.wait_speaker_text("00:00", "the speaker's first paint")[0]
        window = self.speaker_window()
        wait.until(lambda: BACKGROUND in self.colours_in(place, step=3), 10, "the speaker's display")
        xdotool(self.session, "windowunmap", "--sync", window)
        wait.until(lambda: BACKGROUND not in self.colours_in(place, step=3), 10,
                   "the speaker's display gone from the screen")
        xdotool(self.session, "windowmap", "--sync", window)
        wait.until(lambda: {BACKGROUND, GREEN} <= self.colours_in(place, step=3), 5,
                   "the speaker's display shown again, its digits green")
        self.assert_speaker_on_screen("being shown again")


class SpeakerMatchesWithoutSharedMemory(SpeakerMatches):
    """A server without shared memory (such as one on another machine) is
    handed them in requests, through Qt's backing store."""
    extensions_off = ("MIT-SHM",)
    way = "backing"
