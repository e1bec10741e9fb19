"""A private Wayland session for testing the built native orvane on weston.

Over the native session's desktop (its short private runtime folder, its
Xvfb display, bus and sound server) runs a weston of the session's own,
its socket in the runtime folder. Headless, weston draws its output into
memory and has no seat: nothing can press a key or click. With input, it
runs on its x11 backend as one window filling the private Xvfb display,
and the test drives it with XTest and xdotool on that display, as a user
drives a desktop: the window manager of the output is weston, and what
Xvfb shows is weston's output, so the screenshots of the native tests read
the program's windows where weston placed them.

With both WAYLAND_DISPLAY and DISPLAY set, as in a desktop's Wayland
session with Xwayland, Qt picks Wayland when its plugin (qt6-wayland) is
there. A session whose machine lacks weston or the plugin is skipped with
the package to install.
"""

import os
import shutil
import subprocess
import unittest
from pathlib import Path

import native
from harness import layout, wait
from harness.desktop import SCREEN

# The socket's name in the runtime folder: short, as the folder's path may
# already be long.
SOCKET = "wl"
# weston's output: the display's width, and a strip of the display below
# it, outside, for the pointer to enter the output from. weston's x11
# backend follows the pointer only from its first entry into the window.
OUTPUT = (SCREEN[0], SCREEN[1] - 48)
# The class of the window of weston's x11 backend's output (its title is
# only in _NET_WM_NAME, which xdotool's search by name does not read).
OUTPUT_CLASS = "^Weston Compositor$"


def _qt_plugin_dirs():
    """Where Qt's plugins may be: what the build found, then qtpaths6."""
    dirs = []
    if os.environ.get("ORVANE_QT_PLUGINS"):
        dirs.append(Path(os.environ["ORVANE_QT_PLUGINS"]))
    if shutil.which("qtpaths6"):
        result = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_PLUGINS"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                timeout=30, check=False)
        if result.stdout.strip():
            dirs.append(Path(result.stdout.strip()))
    return dirs


def missing_for_wayland():
    """What this machine lacks for the Wayland sessions, as the reason of a
    skip, or None."""
    if shutil.which("weston") is None:
        return "weston is missing: install weston (tools/install-deps.sh does)"
    if not any((d / "platforms" / "libqwayland-generic.so").is_file() for d in _qt_plugin_dirs()):
        return ("Qt's Wayland plugin (platforms/libqwayland-generic.so) is missing: install "
                "qt6-wayland (tools/install-deps.sh does)")
    return None


class WaylandSession(native.NativeSession):
    def __init__(self, name, with_input, scale=1, audio=False):
        """`with_input`: weston on its x11 backend inside the session's Xvfb,
        else headless; `scale`: the output's integer scale."""
        super().__init__(audio=audio, name=name)
        self.with_input = with_input
        self.scale = scale
        self.weston = None
        self.focus_taker = None

    def start(self):
        reason = missing_for_wayland()
        if reason:
            raise unittest.SkipTest(reason)
        super().start()
        self._start_weston()

    def _start_weston(self):
        backend = ["--backend=x11-backend.so"] if self.with_input else [
            "--backend=headless-backend.so"]
        args = ["weston", *backend, "--use-pixman", f"--socket={SOCKET}", "--no-config",
                "--idle-time=0", f"--width={OUTPUT[0]}", f"--height={OUTPUT[1]}",
                f"--scale={self.scale}", f"--log={self.logs / f'{self.name}-weston.log'}"]
        # weston's clients (its panel and its keyboard) must not find another
        # Wayland display; the headless one needs no X display either.
        env = dict(self.env)
        env.pop("WAYLAND_DISPLAY", None)
        if not self.with_input:
            env.pop("DISPLAY", None)
        self.weston = self.desktop.spawn(args, "weston", env=env)
        socket = Path(self.env["XDG_RUNTIME_DIR"]) / SOCKET
        wait.until(lambda: socket.exists() or self.weston.poll() is not None, 30,
                   "weston's socket")
        if self.weston.poll() is not None:
            raise native.SetupError(f"weston ended at once; see {self.logs}")
        self.env["WAYLAND_DISPLAY"] = SOCKET
        if self.with_input:
            wait.until(self.x_window_or_none, 30, "weston's output window on Xvfb")
            # A held key must arrive as one press, whatever the machine's load.
            self.x.set_auto_repeat(False)
            # Into the output from the strip below it, to its lower right
            # corner, where nothing of weston's or the program's lies.
            self.xdotool("mousemove", "--sync", "10", str(SCREEN[1] - 10))
            self.xdotool("mousemove", "--sync", str(OUTPUT[0] - 10), str(OUTPUT[1] - 10))

    # ----- where keys and clicks go -------------------------------------

    def x_window_or_none(self):
        """With input, weston's output window on Xvfb, which takes every key
        and click. Headless there is none: the program's first paint handed
        to the compositor stands for it, which is what the native session
        waits for when it waits for the program's window."""
        if not self.with_input:
            return self.program is not None and self.ask("paints") not in ("0", "error no window")
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", OUTPUT_CLASS],
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                timeout=30, check=False)
        ids = result.stdout.split()
        return ids[0].decode() if ids else None

    def request_close(self):
        raise AssertionError("on Wayland the program has no X window to ask to close: "
                             "click EXIT instead")

    # ----- the program --------------------------------------------------

    def start_program(self, dwords=None, strings=None, timeout=30, keep_settings=False,
                      keep_copies=False):
        """As the native session's, then, where there is input, the main
        window found on weston's output: a compositor tells a client nothing
        of where it placed its window."""
        program = super().start_program(dwords, strings, timeout, keep_settings, keep_copies)
        if self.with_input:
            program.origin = wait.until(self.main_window_origin, timeout,
                                        "the main window on weston's output")
        return program

    def stop_program(self):
        """As the native session's, then, where there is input, until weston's
        output no longer shows the window: weston places each new window
        somewhere else, and the next program's place must not be read off
        the last one's window while the compositor still draws it."""
        size = self.program.client_size if self.program is not None else None
        super().stop_program()
        if self.with_input and size is not None:
            wait.until(lambda: self.main_window_origin(size) is None, 15,
                       "the ended program's window to leave weston's output")

    def main_window_origin(self, client_size=None):
        """The main window's client origin on the output, found by the chart's
        dark red frame; None while it is not shown whole."""
        chart = layout.Chart(*(client_size or self.program.client_size))
        shot = native.screen.capture(self.env, SCREEN[0], SCREEN[1])
        corner = bytes(layout.DARK_RED)
        start = 0
        while (found := shot.data.find(corner, start)) >= 0:
            start = found + 1
            if found % 3:
                continue
            x, y = (found // 3) % SCREEN[0], (found // 3) // SCREEN[0]
            origin = (x - (chart.left - 1), y - (chart.top - 1))
            frame = [(chart.left - 1, chart.baseline), (chart.right, chart.top - 1),
                     (chart.right, chart.baseline)]
            if all(self._screen_pixel(shot, origin, p) == layout.DARK_RED for p in frame):
                return origin
        return None

    @staticmethod
    def _screen_pixel(shot, origin, point):
        x, y = origin[0] + point[0], origin[1] + point[1]
        return shot.screen_pixel(x, y) if 0 <= x < shot.width and 0 <= y < shot.height else None

    # ----- another client ------------------------------------------------

    def take_focus(self):
        """Another Wayland client opens a window, which weston activates: the
        keyboard goes to it."""
        self.focus_taker = self.desktop.spawn(["weston-simple-shm"], "simple-shm")

    def give_focus_back(self):
        """The other client ends; weston activates the window under it."""
        native._end_child(self.focus_taker)
        self.focus_taker = None

    # ----- tear-down ----------------------------------------------------

    def close(self):
        self.stop_program()
        self.give_focus_back()
        native._end_child(self.weston)
        self.weston = None
        super().close()


def settings_of(session):
    """The settings file the program wrote, as {name: value}."""
    path = session.config / "VARN2012" / "Orvane.conf"
    values = {}
    for line in path.read_text(encoding="utf-8").splitlines():
        name, sep, value = line.partition("=")
        if sep:
            values[name.strip()] = value.strip()
    return values
