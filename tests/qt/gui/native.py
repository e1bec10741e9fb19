"""A private session for testing the built native orvane.

One session owns an Xvfb display (a free number chosen by Xvfb itself), an
optional PulseAudio daemon with a null sink whose monitor is the program's
microphone, a settings folder of its own, and the program, started with its
window inspector (ORVANE_PROBE=1) on standard input and output. close() ends
each process by its id, then sweeps for anything still carrying the
session's tag. The helpers look like the Wine session's, so the Wine
tests' layout, digit and wait helpers apply unchanged.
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

from harness import screen, wait                       # noqa: E402
from harness.session import SetupError, _end_child, _end_pids, _tagged_pids  # noqa: E402

import xinput                                          # noqa: E402

SCREEN = (1024, 768)
MAIN_TITLES = ("Orvane", "Orvane V0.02")


def work_dir():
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


class NativeSession:
    def __init__(self, audio=False, name="session"):
        self.audio = audio
        self.name = name
        self.work = work_dir()
        self.exe = program_path()
        self.tag = f"ORVANE_GUI_CHILD_OF={self.work}"
        self.xvfb = self.pulse = self.tone = None
        self._tones = 0
        self.program = None
        self.env = None
        self.x = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    # ----- set-up -------------------------------------------------------

    def start(self):
        if not self.exe.is_file():
            raise SetupError(f"{self.exe} not found; build the target orvane first "
                             f"or set ORVANE_NATIVE")
        _require_tools()
        _end_pids(_tagged_pids(self.tag))
        self.artifacts = self.work / "artifacts"
        self.logs = self.artifacts / "logs"
        self.logs.mkdir(parents=True, exist_ok=True)
        self.runtime = self.work / "runtime"
        shutil.rmtree(self.runtime, ignore_errors=True)
        (self.runtime / "xdg").mkdir(parents=True)
        os.chmod(self.runtime / "xdg", 0o700)
        self.config = self.runtime / "config"
        self.config.mkdir()
        client_conf = self.runtime / "pulse-client.conf"
        client_conf.write_text("autospawn = no\n")

        env = dict(os.environ)
        for var in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_FONT_DPI"):
            env.pop(var, None)
        env.update({
            "ORVANE_GUI_CHILD_OF": str(self.work),
            "XDG_RUNTIME_DIR": str(self.runtime / "xdg"),
            "XDG_CONFIG_HOME": str(self.config),
            "PULSE_CLIENTCONFIG": str(client_conf),
            "PULSE_SERVER": f"unix:{self.runtime / 'xdg' / 'pulse' / 'native'}",
            "ORVANE_PROBE": "1",
        })
        self.env = env
        self._start_xvfb()
        self.x = xinput.Display(self.display)
        if self.audio:
            self._start_pulse()

    def _log(self, name):
        return open(self.logs / f"{self.name}-{name}.log", "ab")

    def _spawn(self, args, log, **kwargs):
        with self._log(log) as out:
            return subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT, **kwargs)

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = self._spawn(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp"], "xvfb", pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                ready, _, _ = select.select([pipe], [], [], 30)
                chunk = pipe.read(1) if ready else b""
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            raise SetupError("Xvfb did not report its display number")
        self.display = f":{number.strip().decode()}"
        self.env["DISPLAY"] = self.display

    def _start_pulse(self):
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
        # The program records the null sink's monitor: make it the default source.
        subprocess.run(["pactl", "set-default-source", "vsink.monitor"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=False)

    def play_tone(self, seconds=120, frequency=440, volume=0.5):
        self._tones += 1
        tone = self.runtime / f"tone-{self._tones}.wav"
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", str(tone), "synth", str(seconds),
                        "sine", str(frequency), "vol", str(volume)],
                       env=self.env, check=True, timeout=120)
        self.stop_tone()
        self.tone = self._spawn(["paplay", "-d", "vsink", str(tone)], "paplay")

    def stop_tone(self):
        _end_child(self.tone)
        self.tone = None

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

    def start_program(self, dwords=None, strings=None, timeout=30):
        self.stop_program()
        self.write_settings(dwords, strings)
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
            _end_child(self.program.process)
            self.program = None

    def program_gone(self):
        return self.program is None or self.program.process.poll() is not None

    # ----- looking and poking -------------------------------------------

    def shot(self):
        origin = self.program.origin if self.program else (0, 0)
        return screen.capture(self.env, SCREEN[0], SCREEN[1], origin)

    def keep(self, shot, name):
        path = self.artifacts / name
        shot.save_png(path, self.env)
        return path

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

    def x_window_or_none(self):
        for title in MAIN_TITLES:
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                    env=self.env, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, timeout=30, check=False)
            ids = result.stdout.split()
            if ids:
                return ids[0].decode()
        return None

    def x_window(self):
        return wait.until(self.x_window_or_none, 20, "the X window of the dialog")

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
        self.stop_tone()
        _end_child(self.pulse)
        self.pulse = None
        if self.x is not None:
            self.x.close()
            self.x = None
        _end_child(self.xvfb)
        self.xvfb = None
        _end_pids(_tagged_pids(self.tag))
