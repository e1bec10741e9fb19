"""A private Wine session for testing the real Orvane.exe.

One session owns: an Xvfb display (a free number chosen by Xvfb itself),
a wineserver for the prefix kept under the build directory, the probe, an
optional PulseAudio daemon with a null sink (the program's microphone),
and the program itself. Everything is started as a child process, and
close() ends each by its process id, then `wineserver -k` for the prefix,
then sweeps for any process still carrying this session's tag.
"""

import errno
import os
import shutil
import signal
import subprocess
import time
from pathlib import Path

from . import pe, probe, screen, wait

HERE = Path(__file__).resolve().parent.parent          # tests/wine
REPO = HERE.parent.parent

SETTINGS_KEY = r"Software\VARN2012\Orvane"
FONT_KEY = r"Software\Wine\Fonts\Replacements"
DIALOG_FACE = "ＭＳ ゴシック"
# The digits and chart labels ask for Arial, which these machines lack; the
# metric-compatible Liberation Sans keeps "00:00" inside its 280-pixel area,
# where a wider fallback face would cut the last digit.
FONT_REPLACEMENTS = {DIALOG_FACE: "IPAGothic", "Arial": "Liberation Sans"}
SCREEN = (1024, 768)

LOADERS = {
    "i686": ("/usr/lib/wine/wine", "win32"),
    "x86_64": ("/usr/lib/wine/wine64", "win64"),
}

MAIN_TITLES = ("Orvane", "Orvane V0.02")


class SetupError(AssertionError):
    """Raised when the session cannot be set up; a test reports it as a failure."""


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


def _check_loader(loader, arch):
    if not os.access(loader, os.X_OK):
        package = "wine32:i386" if arch == "i686" else "wine64"
        raise SetupError(f"{loader} is missing: install {package} to run a {arch} Orvane.exe")
    try:
        subprocess.run([loader, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60, check=False)
    except OSError as e:
        if e.errno == errno.ENOEXEC:
            raise SetupError(
                f"this machine's kernel cannot run the 32-bit Wine loader {loader} "
                f"(no ia32 emulation), so a 32-bit Orvane.exe cannot be tested here; "
                f"build Orvane.exe for x86_64 (x86_64-w64-mingw32) and point ORVANE_EXE at it"
            ) from None
        raise


def _tagged_pids(tag):
    """Pids of processes whose environment holds our tag (ours, from this or a past run)."""
    needle = tag.encode()
    pids = []
    ours = _ancestors()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ours:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


def _ancestors():
    """This process and every process above it, which a sweep must spare."""
    pids = set()
    pid = os.getpid()
    while pid > 1 and pid not in pids:
        pids.add(pid)
        try:
            with open(f"/proc/{pid}/stat") as f:
                pid = int(f.read().split(")")[-1].split()[1])
        except (OSError, ValueError, IndexError):
            break
    return pids


def _end_pids(pids, grace=5.0):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + grace
    alive = list(pids)
    while alive and time.monotonic() < deadline:
        alive = [p for p in alive if os.path.exists(f"/proc/{p}") and not _is_zombie(p)]
        time.sleep(0.1)
    for pid in alive:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def _is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] == "Z"
    except OSError:
        return True


def _end_child(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=timeout)


class Program:
    """The running Orvane.exe: its process and where its client area is on screen."""

    def __init__(self, process, hwnd, client_size, origin):
        self.process = process
        self.hwnd = hwnd
        self.client_size = client_size
        self.origin = origin


class Session:
    def __init__(self, audio=False, name="session"):
        self.audio = audio
        self.name = name
        self.work = work_dir()
        self.artifacts = artifacts_dir()
        self.exe = exe_path()
        # Only the processes this harness starts carry the tag: the test runner
        # itself may well have ORVANE_WINE_WORK in its environment.
        self.tag = f"ORVANE_WINE_CHILD_OF={self.work}"
        self._children = []
        self.xvfb = self.wineserver = self.pulse = self.tone = None
        self._tones = 0
        self.probe = None
        self.program = None
        self.env = None

    # ----- set-up -------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        if not self.exe.is_file():
            raise SetupError(
                f"Orvane.exe not found at {self.exe}; build it first "
                f"(cmake --preset windows && cmake --build --preset windows) "
                f"or set the CMake cache variable ORVANE_EXE / the environment variable ORVANE_EXE")
        _require_tools()
        self.arch = pe.machine_of(self.exe)
        self.loader, winearch = LOADERS[self.arch]
        _check_loader(self.loader, self.arch)

        # Whatever a killed earlier run of this build tree left behind.
        _end_pids(_tagged_pids(self.tag))

        self.logs = self.artifacts / "logs"
        self.logs.mkdir(exist_ok=True)
        self.prefix = self.work / f"prefix-{winearch}"
        self.runtime = self.work / "runtime"
        shutil.rmtree(self.runtime, ignore_errors=True)
        (self.runtime / "xdg").mkdir(parents=True)
        os.chmod(self.runtime / "xdg", 0o700)
        client_conf = self.runtime / "pulse-client.conf"
        client_conf.write_text("autospawn = no\n")

        env = dict(os.environ)
        for var in ("WINEDEBUG", "WINESERVER", "WAYLAND_DISPLAY"):
            env.pop(var, None)
        env.update({
            "ORVANE_WINE_CHILD_OF": str(self.work),
            "WINEPREFIX": str(self.prefix),
            "WINEARCH": winearch,
            "WINELOADER": self.loader,
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer prompts: the program needs neither.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "XDG_RUNTIME_DIR": str(self.runtime / "xdg"),
            "PULSE_CLIENTCONFIG": str(client_conf),
            "PULSE_SERVER": f"unix:{self.runtime / 'xdg' / 'pulse' / 'native'}",
        })
        self.env = env

        self._start_xvfb()
        self.prefix.mkdir(parents=True, exist_ok=True)
        self.wineserver = self._spawn(["wineserver", "-f", "-p"], "wineserver")
        self._boot_prefix()
        probe_exe = probe.build(self.arch, self.work)
        self.probe = probe.Probe(self.loader, probe_exe, self.env, self.logs / "probe.log")
        wait.until(lambda: self.probe.request("ping", timeout=120)[0], 120, "the probe to answer")
        for face, replacement in FONT_REPLACEMENTS.items():
            self.probe.ask("regsz", FONT_KEY, face, replacement)
        # A crash must end the program, not leave a debugger window behind.
        self.probe.ask("regdword", r"Software\Wine\WineDbg", "ShowCrashDialog", 0)
        if self.audio:
            self._start_pulse()

    def _log(self, name):
        return open(self.logs / f"{self.name}-{name}.log", "ab")

    def _spawn(self, args, log, **kwargs):
        """Start a child with its output appended to a log of this session."""
        with self._log(log) as out:
            return subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT, **kwargs)

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = self._spawn(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp"], "xvfb", pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 30
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            raise SetupError("Xvfb did not report its display number")
        self.display = f":{number.strip().decode()}"
        self.env["DISPLAY"] = self.display

    def _boot_prefix(self):
        marker = self.prefix / ".orvane-ready"
        if marker.exists():
            return
        # The first boot of a new prefix takes tens of seconds.
        with self._log("wineboot") as out:
            result = subprocess.run([self.loader, "wineboot", "-i"], env=self.env, stdout=out,
                                    stderr=subprocess.STDOUT, timeout=300, check=False)
        if result.returncode != 0:
            raise SetupError(f"wineboot -i failed with {result.returncode}; see {self.logs}")
        marker.write_text("prefix created by the Orvane Wine tests\n")

    def _start_pulse(self):
        if shutil.which("pulseaudio") is None:
            raise SetupError("pulseaudio is missing: install pulseaudio pulseaudio-utils")
        self.pulse = self._spawn(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--load=module-native-protocol-unix",
             "--load=module-null-sink sink_name=vsink",
             "--load=module-always-sink"], "pulseaudio")
        socket_path = self.runtime / "xdg" / "pulse" / "native"
        wait.until(lambda: socket_path.exists() or self.pulse.poll() is not None, 30,
                   "the PulseAudio socket")
        if self.pulse.poll() is not None:
            raise SetupError(f"pulseaudio ended at once; see {self.logs}")

    def play_tone(self, seconds=120, frequency=440, volume=0.5, effects=()):
        """Play a sine tone into the null sink, whose monitor is the program's microphone.

        `volume` is the sine's amplitude as a fraction of full scale; the
        program's 16-bit blocks then peak at about volume x 32767 (measured:
        16382 for 0.5), since the null sink passes the samples unchanged.
        `effects` are further sox effects, such as ("tremolo", "1", "50").
        """
        # A new file for each tone, made before the old tone stops, so that
        # a change of tone leaves no gap of silence.
        self._tones += 1
        tone = self.runtime / f"tone-{self._tones}.wav"
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", str(tone), "synth", str(seconds),
                        "sine", str(frequency), "vol", str(volume), *effects],
                       env=self.env, check=True, timeout=120)
        self.stop_tone()
        self.tone = self._spawn(["paplay", "-d", "vsink", str(tone)], "paplay")
        for old in self.runtime.glob("tone-*.wav"):
            if old != tone:
                old.unlink()

    def stop_tone(self):
        _end_child(self.tone)
        self.tone = None

    def stop_sound_server(self):
        """End the PulseAudio daemon (and the tone that fed it), as when the
        sound server goes away under a running program."""
        self.stop_tone()
        _end_child(self.pulse)
        self.pulse = None
        # A new daemon must not find the old one's socket and lock.
        shutil.rmtree(self.runtime / "xdg" / "pulse", ignore_errors=True)

    def start_sound_server(self):
        """Start the daemon again after stop_sound_server()."""
        if self.pulse is None:
            self._start_pulse()

    # ----- the program --------------------------------------------------

    def write_settings(self, dwords=None, strings=None):
        """Replace the program's stored settings with exactly these values."""
        self.probe.ask("regdelkey", SETTINGS_KEY)
        for name, value in (dwords or {}).items():
            self.probe.ask("regdword", SETTINGS_KEY, name, value)
        for name, value in (strings or {}).items():
            self.probe.ask("regsz", SETTINGS_KEY, name, value)

    def start_program(self, dwords=None, strings=None, timeout=60):
        self.stop_program()
        self.write_settings(dwords, strings)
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

    def stop_program(self):
        if self.program is not None:
            _end_child(self.program.process)
            self.program = None

    def program_gone(self):
        return self.program is None or self.program.process.poll() is not None

    # ----- looking and poking -------------------------------------------

    def shot(self):
        origin = self.program.origin if self.program else (0, 0)
        return screen.capture(self.env, SCREEN[0], SCREEN[1], origin)

    def keep(self, shot, name):
        """Write a screenshot into the artifacts directory and return its path."""
        path = self.artifacts / name
        shot.save_png(path, self.env)
        return path

    def text(self, control_id):
        lines = self.probe.ask("text", control_id)
        return probe.unescape(lines[0]) if lines else ""

    def title(self):
        return probe.unescape(self.probe.ask("title")[0])

    def click(self, control_id):
        self.probe.ask("click", control_id)

    def syscommand(self, command):
        self.probe.ask("syscmd", hex(command))

    def x_window(self):
        """X window id of the main dialog (no window manager: its name is the title)."""
        def search():
            for title in MAIN_TITLES:
                result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                        env=self.env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, timeout=30, check=False)
                ids = result.stdout.split()
                if ids:
                    return ids[0].decode()
            return None
        return wait.until(search, 20, "the X window of the dialog")

    def x_window_named(self, title, timeout=20):
        """X window id of a visible top-level window of the program named `title`."""
        def search():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                    env=self.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=30, check=False)
            ids = result.stdout.split()
            return ids[0].decode() if ids else None
        return wait.until(search, timeout, f"the X window named {title!r}")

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
        if self.probe is not None:
            self.probe.close()
            self.probe = None
        self.stop_tone()
        if self.env is not None and self.wineserver is not None:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60, check=False)
            try:
                self.wineserver.wait(timeout=30)
            except subprocess.TimeoutExpired:
                _end_child(self.wineserver)
        self.wineserver = None
        _end_child(self.pulse)
        self.pulse = None
        _end_child(self.xvfb)
        self.xvfb = None
        # Wine's own helpers (services, explorer...) carry our tag as well.
        _end_pids(_tagged_pids(self.tag))
