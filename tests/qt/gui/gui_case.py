"""The Wine tests' session case over a native session: the same helpers
(first paint, level, columns, digits) against the native program, and the
speaker's display as the inspector and the X server see it."""

import subprocess

import native  # noqa: F401  (puts the Wine harness on the path)
from harness import wait
from harness.case import SessionCase
from harness.desktop import SCREEN
from harness.speaker import SPEAKER_TITLE

# The main display's background, around the speaker's digits too.
BACKGROUND = (240, 240, 240)


class NativeCase(SessionCase):
    sound_kind = "pulseaudio"
    extensions_off = ()  # X extensions the class's display starts without

    @classmethod
    def new_session(cls):
        return native.NativeSession(audio=cls.audio, name=cls.__name__, sound_kind=cls.sound_kind,
                                    extensions_off=cls.extensions_off, screen=cls.screen)

    def colours_in(self, rect, step=2):
        """The colours within `rect` (x, y, width, height) of a screenshot,
        taken on a connection of its own: what the X server shows, which is
        only what the program's connection has sent."""
        x, y, w, h = rect
        shot = self.session.shot()
        return {shot.screen_pixel(px, py) for py in range(y, y + h, step)
                for px in range(x, x + w, step)
                if 0 <= px < SCREEN[0] and 0 <= py < SCREEN[1]}

    def speaker(self):
        """The speaker's display: (x, y, width, height), full screen, text;
        None when closed."""
        answer = self.session.ask("speaker")
        if answer == "-":
            return None
        x, y, w, h, full, _paints, text = answer.split("\t")
        return (int(x), int(y), int(w), int(h)), full == "1", text

    def speaker_window(self):
        """The speaker's display's X window id, once it is shown."""
        def found():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", SPEAKER_TITLE],
                                    env=self.session.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=30, check=False)
            ids = result.stdout.split()
            return ids[0].decode() if ids else None
        return wait.until(found, 10, "the speaker's X window")

    # ----- the chair's message window -----------------------------------

    def open_message_window(self):
        """From the main window's right-click menu ("m", its entry's
        mnemonic), the small window of the chair's message; its client area
        on the screen."""
        self.session.choose_in_context_menu(self.chart, "m")
        return wait.until(self.message_window, 10, "the message's small window")

    def message_window(self):
        """The small window of the chair's message: (x, y, width, height) of
        its client area on the screen, or None while it is not open."""
        answer = self.session.ask("modeless client")
        if answer.startswith("error"):
            return None
        w, h, x, y = (int(v) for v in answer.split("\t"))
        return (x, y, w, h)

    def click_in_message_window(self, control_id):
        x, y, _, _ = self.message_window()
        bx, by, bw, bh = (int(v) for v in self.session.ask(f"modeless rect {control_id}")
                          .split("\t")[:4])
        self.session.x.click(x + bx + bw // 2, y + by + bh // 2)
