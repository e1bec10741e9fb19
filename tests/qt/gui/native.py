"""A private session for testing the built native orvane.

One session owns a private desktop (harness/desktop.py: a short private
runtime folder, an Xvfb display on a free number chosen by Xvfb itself, a
session bus of its own and an optional PulseAudio daemon with a null sink
whose monitor is the program's microphone), a settings folder and a home of its own,
and the program, started with its window inspector (ORVANE_PROBE=1) on
standard input and output. close() ends each process by its id, then
sweeps for anything still carrying the session's tag. The helpers look like
the Wine session's, so the Wine tests' layout, digit and wait helpers apply
unchanged.
"""

import os
import select
import shutil
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent                 # tests/qt/gui
REPO = HERE.parent.parent.parent
sys.path.insert(0, str(REPO / "tests" / "wine"))

from harness import screen, wait                       # noqa: E402,F401
from harness.desktop import (LOST_SOUND_TITLE, MAIN_TITLES, SCREEN, Desktop,  # noqa: E402,F401
                             DesktopSession, SetupError)
# Under the names the tests know them by.
from harness.processes import end_child as _end_child  # noqa: E402,F401
from harness.processes import end_pids as _end_pids    # noqa: E402,F401
from harness.processes import tagged_pids as _tagged_pids  # noqa: E402,F401

import xinput                                          # noqa: E402


def work_dir():
    """Where the logs, screenshots and saved files of the tests are kept."""
    return Path(os.environ.get("ORVANE_GUI_WORK", REPO / "build" / "native" / "tests" / "qt" / "gui"))


def program_path():
    configured = os.environ.get("ORVANE_NATIVE")
    return Path(configured) if configured else REPO / "build" / "native" / "platform" / "qt" / "orvane"


def _require_tools():
    needed = {"Xvfb": "xvfb", "import": "imagemagick", "convert": "imagemagick",
              "xdotool": "xdotool", "pulseaudio": "pulseaudio", "paplay": "pulseaudio-utils",
              "sox": "sox"}
    missing = sorted({pkg for tool, pkg in needed.items() if shutil.which(tool) is None})
    if missing:
        raise SetupError("missing tools for the native window tests; install: " + " ".join(missing))


class Program:
    def __init__(self, process, client_size, origin):
        self.process = process
        self.client_size = client_size
        self.origin = origin


class NativeSession(DesktopSession):
    def __init__(self, audio=False, name="session", sound_kind="pulseaudio", extensions_off=(),
                 screen=SCREEN):
        """`sound_kind`: the sound server of the session, "pulseaudio" (the
        PulseAudio daemon) or "pipewire" (PipeWire and its PulseAudio server);
        `extensions_off`: X extensions the display starts without."""
        self.audio = audio
        self.sound_kind = sound_kind
        self.name = name
        self.work = work_dir()
        self.exe = program_path()
        self.tag = f"ORVANE_GUI_CHILD_OF={self.work}"
        self.artifacts = self.work / "artifacts"
        self.logs = self.artifacts / "logs"
        self.desktop = Desktop(self.logs, name, self.tag, screen)
        self.desktop.extensions_off = tuple(extensions_off)
        self.program = None
        self.config = None
        self.x = None

    # ----- set-up -------------------------------------------------------

    def start(self):
        if not self.exe.is_file():
            raise SetupError(f"{self.exe} not found; build the target orvane first "
                             f"or set ORVANE_NATIVE")
        _require_tools()
        env = dict(os.environ)
        for var in ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_FONT_DPI"):
            env.pop(var, None)
        env["ORVANE_PROBE"] = "1"
        self.desktop.start(env)
        self.config = self.runtime / "config"
        self.config.mkdir()
        env["XDG_CONFIG_HOME"] = str(self.config)
        # A home of the session's own: nothing the program or Qt keeps
        # (caches, state, recent folders) lands in the real one.
        home = self.runtime / "home"
        home.mkdir()
        env.update({"HOME": str(home), "XDG_CACHE_HOME": str(home / ".cache"),
                    "XDG_DATA_HOME": str(home / ".local" / "share"),
                    "XDG_STATE_HOME": str(home / ".local" / "state")})
        self.x = xinput.Display(self.display)
        if self.audio:
            self.desktop.start_sound_server(default_source="vsink.monitor", kind=self.sound_kind)

    # ----- the program --------------------------------------------------

    def write_settings(self, dwords=None, strings=None):
        """The settings file with exactly these values (none: no file)."""
        folder = self.config / "VARN2012"
        shutil.rmtree(folder, ignore_errors=True)
        values = dict(dwords or {})
        values.update(strings or {})
        if values:
            folder.mkdir()
            lines = [f"{name}={value}" for name, value in values.items()]
            (folder / "Orvane.conf").write_text("\n".join(lines) + "\n", encoding="utf-8")

    def copies_folder(self):
        """Where the program keeps the copy of a recording."""
        return Path(self.env["XDG_STATE_HOME"]) / "VARN2012" / "Orvane"

    def start_program(self, dwords=None, strings=None, timeout=30, keep_settings=False,
                      keep_copies=False):
        """Starts the program on a settings file with exactly these values,
        or, with keep_settings, on the file as the last run left it. The
        copies an earlier run left (a test ends the program as a crash
        would) are removed first, so that none is offered, unless
        keep_copies."""
        self.stop_program()
        if not keep_settings:
            self.write_settings(dwords, strings)
        if not keep_copies:
            shutil.rmtree(self.copies_folder().parent, ignore_errors=True)
        with self._log("orvane") as err:
            process = subprocess.Popen([str(self.exe)], env=self.env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=err, bufsize=0)
        self.program = Program(process, None, None)

        def window():
            if process.poll() is not None:
                raise AssertionError(f"orvane ended at start with code {process.returncode}")
            fields = self.ask("client").split("\t")
            return fields if len(fields) == 4 and self.x_window_or_none() else None

        w, h, x, y = (int(v) for v in wait.until(window, timeout, "the Orvane window"))
        self.program.client_size = (w, h)
        self.program.origin = (x, y)
        return self.program

    def ask(self, command, timeout=10):
        """One line from the program's inspector."""
        process = self.program.process
        process.stdin.write((command + "\n").encode())
        process.stdin.flush()
        line = b""
        deadline = time.monotonic() + timeout
        while not line.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([process.stdout], [], [], max(left, 0))
            if not ready:
                raise wait.Timeout(f"the program did not answer {command!r} within {timeout} s")
            chunk = os.read(process.stdout.fileno(), 1)
            if not chunk:
                raise AssertionError(f"the program ended while asked {command!r}")
            line += chunk
        return line[:-1].decode()

    def stop_program(self):
        if self.program is not None:
            for stream in (self.program.process.stdin, self.program.process.stdout):
                try:
                    stream.close()
                except OSError:
                    pass
        super().stop_program()

    # ----- looking and poking -------------------------------------------

    @staticmethod
    def _unescape(text):
        return text.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")

    def text(self, control_id):
        return self._unescape(self.ask(f"text {control_id}"))

    def title(self):
        return self._unescape(self.ask("title"))

    def rect(self, control_id):
        x, y, w, h, visible, enabled = (int(v) for v in self.ask(f"rect {control_id}").split("\t"))
        return (x, y, w, h), visible == 1, enabled == 1

    def click(self, control_id):
        (x, y, w, h), _, _ = self.rect(control_id)
        ox, oy = self.program.origin
        self.x.click(ox + x + w // 2, oy + y + h // 2)

    def xdotool(self, *args):
        """xdotool on the session's display; its output."""
        return subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=30, check=True).stdout.decode()

    def visible_windows(self):
        """The program's visible X windows (its windows, and a menu while open)."""
        pid = str(self.program.process.pid)
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", pid],
                                env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=30, check=False)
        return result.stdout.split()

    def choose_in_menu_at(self, x, y, *keys, what="the context menu"):
        """Right-click at (x, y) on the screen, wait for the menu, which
        shows as one more window of the program, and press `keys` in it."""
        windows = len(self.visible_windows())
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "3")
        wait.until(lambda: len(self.visible_windows()) > windows, 10, what)
        self.xdotool("key", *keys)

    def choose_in_context_menu(self, chart, *keys):
        """choose_in_menu_at() on the main window's chart, where no control is."""
        ox, oy = self.program.origin
        self.choose_in_menu_at(ox + chart.left + 20, oy + chart.top + 20, *keys)

    def key_down(self, key):
        self.x.focus(self.x_window())
        self.x.key(key, True)

    def key_up(self, key):
        self.x.key(key, False)

    def request_close(self):
        self.x.request_close(self.x_window())

    # ----- tear-down ----------------------------------------------------

    def close(self):
        self.stop_program()
        if self.x is not None:
            self.x.close()
            self.x = None
        self.desktop.close()
