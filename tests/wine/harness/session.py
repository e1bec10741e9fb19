"""A private Wine session for testing the real Orvane.exe.

One session owns: a private desktop (desktop.py: a short private runtime
folder, an Xvfb display on a free number chosen by Xvfb itself, a session
bus of its own, an optional PulseAudio daemon with a null sink as the
program's microphone), a Wine prefix with a HOME of its own and the probe
inside it (wine.py: both kept under the build directory), and the program
itself. Everything is started as a child process, and close() ends each by
its process id, then `wineserver -k` for the prefix, then sweeps for any
process still carrying this session's tag.
"""

import os
import shutil
import subprocess
from pathlib import Path

from . import pe, probe, wait
from .desktop import MAIN_TITLES, SCREEN, Desktop, DesktopSession, SetupError  # noqa: F401
from .wine import Prefix, check_loader

HERE = Path(__file__).resolve().parent.parent          # tests/wine
REPO = HERE.parent.parent

SETTINGS_KEY = r"Software\VARN2012\Orvane"
FONT_KEY = r"Software\Wine\Fonts\Replacements"
# The screen's scale as Wine reads it when a program starts, in dots per inch.
DPI_KEY = r"Control Panel\Desktop"
BASE_DPI = 96
DIALOG_FACE = "ＭＳ ゴシック"
# The digits and chart labels ask for Arial, which these machines lack; the
# metric-compatible Liberation Sans keeps "00:00" inside its 280-pixel area,
# where a wider fallback face would cut the last digit.
# The small windows' face and the speaker's message ask for MS UI Gothic,
# which a Japanese Windows has; IPA Gothic stands in for it, as for the
# dialog's face.
FONT_REPLACEMENTS = {DIALOG_FACE: "IPAGothic", "Arial": "Liberation Sans",
                     "MS UI Gothic": "IPAGothic"}

def work_dir():
    return Path(os.environ.get("ORVANE_WINE_WORK", REPO / "build" / "native" / "tests" / "wine"))


def exe_path():
    configured = os.environ.get("ORVANE_EXE")
    if configured:
        return Path(configured)
    return REPO / "build" / "windows" / "Orvane.exe"


def artifacts_dir():
    path = work_dir() / "artifacts"
    path.mkdir(parents=True, exist_ok=True)
    return path


def _require_tools():
    needed = {"Xvfb": "xvfb", "import": "imagemagick", "convert": "imagemagick",
              "xdotool": "xdotool", "wineserver": "wine"}
    missing = sorted({pkg for tool, pkg in needed.items() if shutil.which(tool) is None})
    if missing:
        raise SetupError("missing tools for the Wine tests; install: " + " ".join(missing))


class Program:
    """The running Orvane.exe: its process and where its client area is on screen."""

    def __init__(self, process, hwnd, client_size, origin):
        self.process = process
        self.hwnd = hwnd
        self.client_size = client_size
        self.origin = origin


class Session(DesktopSession):
    def __init__(self, audio=False, name="session", screen=SCREEN):
        self.audio = audio
        self.name = name
        self.work = work_dir()
        self.artifacts = artifacts_dir()
        self.logs = self.artifacts / "logs"
        self.exe = exe_path()
        # Only the processes this harness starts carry the tag: the test runner
        # itself may well have ORVANE_WINE_WORK in its environment.
        self.tag = f"ORVANE_WINE_CHILD_OF={self.work}"
        self.desktop = Desktop(self.logs, name, self.tag, screen)
        self.wine = None
        self.program = None

    # The prefix's parts, under the names the tests know.
    probe = property(lambda self: self.wine.probe if self.wine else None)
    prefix = property(lambda self: self.wine.path if self.wine else None)

    # ----- set-up -------------------------------------------------------

    def start(self):
        if not self.exe.is_file():
            raise SetupError(
                f"Orvane.exe not found at {self.exe}; build it first "
                f"(cmake --preset windows && cmake --build --preset windows) "
                f"or set the CMake cache variable ORVANE_EXE / the environment variable ORVANE_EXE")
        _require_tools()
        self.arch = pe.machine_of(self.exe)
        self.wine = Prefix(self.arch, self.work, self.desktop)
        self.loader = self.wine.loader
        check_loader(self.loader, self.arch, "; build Orvane.exe for x86_64 "
                     "(x86_64-w64-mingw32) and point ORVANE_EXE at it")
        # Whatever a killed earlier run of this build tree left behind goes
        # first; then the display and the bus, then the prefix.
        self.desktop.start(self.wine.environment(os.environ))
        self.wine.start()
        for face, replacement in FONT_REPLACEMENTS.items():
            self.probe.ask("regsz", FONT_KEY, face, replacement)
        # The prefix is kept between runs: a scale test that was cut short
        # must not leave its screen scale to the others.
        self.probe.ask("regdword", DPI_KEY, "LogPixels", BASE_DPI)
        if self.audio:
            self.desktop.start_sound_server()

    def stop_sound_server(self):
        """End the PulseAudio daemon (and the tone that fed it), as when the
        sound server goes away under a running program."""
        self.desktop.stop_sound_server()

    def start_sound_server(self):
        """Start the daemon again after stop_sound_server()."""
        self.desktop.start_sound_server()

    # ----- the program --------------------------------------------------

    def write_settings(self, dwords=None, strings=None):
        """Replace the program's stored settings with exactly these values."""
        self.probe.ask("regdelkey", SETTINGS_KEY)
        for name, value in (dwords or {}).items():
            self.probe.ask("regdword", SETTINGS_KEY, name, value)
        for name, value in (strings or {}).items():
            self.probe.ask("regsz", SETTINGS_KEY, name, value)

    def copies_folder(self):
        """Where Orvane.exe keeps the copy of a recording: the prefix's
        %LOCALAPPDATA%\\VARN2012\\Orvane."""
        users = self.prefix / "drive_c" / "users"
        profiles = [p for p in users.iterdir() if p.name != "Public"] if users.is_dir() else []
        base = profiles[0] if profiles else users / "user"
        return base / "AppData" / "Local" / "VARN2012" / "Orvane"

    def start_program(self, dwords=None, strings=None, timeout=60, keep_settings=False,
                      keep_copies=False):
        """Start on exactly these stored values, or, with keep_settings, on
        the values the last run left. The copies an earlier run left (a test
        ends the program as a crash would) are removed first, so that none
        is offered, unless keep_copies."""
        self.stop_program()
        if not keep_settings:
            self.write_settings(dwords, strings)
        if not keep_copies:
            shutil.rmtree(self.copies_folder().parent, ignore_errors=True)
        process = self._spawn([self.loader, str(self.exe)], "orvane", cwd=str(self.exe.parent))

        def window():
            if process.poll() is not None:
                raise AssertionError(f"Orvane.exe ended at start with code {process.returncode}")
            ok, _, lines = self.probe.request("find")
            return lines[0].split("\t") if ok else None

        hwnd, _pid, _title = wait.until(window, timeout, "the Orvane window")
        w, h, x, y = (int(v) for v in self.probe.ask("client")[0].split("\t"))
        self.program = Program(process, hwnd, (w, h), (x, y))
        return self.program

    # ----- looking and poking -------------------------------------------

    def text(self, control_id):
        lines = self.probe.ask("text", control_id)
        return probe.unescape(lines[0]) if lines else ""

    def title(self):
        return probe.unescape(self.probe.ask("title")[0])

    def click(self, control_id):
        self.probe.ask("click", control_id)

    def syscommand(self, command):
        self.probe.ask("syscmd", hex(command))

    def x_window_named(self, title, timeout=20):
        """X window id of a visible top-level window of the program named `title`."""
        return wait.until(lambda: self.x_window_named_or_none(title), timeout,
                          f"the X window named {title!r}")

    def visible_window(self, title):
        """The hwnd of the program's shown window of that title, or None."""
        for line in self.probe.ask("windows", title):
            hwnd, _pid, visible, _cls = line.split("\t")
            if visible == "1":
                return hwnd
        return None

    def press_key_in(self, title, key):
        """Give the keyboard focus to the window named `title` and press and
        release `key` there, as a user at the keyboard would."""
        window = self.x_window_named(title)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=self.env, check=True,
                       timeout=30)
        subprocess.run(["xdotool", "key", key], env=self.env, check=True, timeout=30)

    def key_down(self, key):
        window = self.x_window()
        subprocess.run(["xdotool", "windowfocus", window], env=self.env, check=True, timeout=30)
        subprocess.run(["xdotool", "keydown", key], env=self.env, check=True, timeout=30)

    def key_up(self, key):
        subprocess.run(["xdotool", "keyup", key], env=self.env, check=True, timeout=30)

    # ----- tear-down ----------------------------------------------------

    def close(self):
        self.stop_program()
        self.stop_tone()
        if self.wine is not None:
            self.wine.close()
        # Then the sound server, the display and the bus, and a sweep for
        # Wine's own helpers (services, explorer...), which carry our tag.
        self.desktop.close()
