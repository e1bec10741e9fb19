"""A private desktop for one test session, the same for the Wine tests and
the native ones.

It owns a short private folder made with mkdtemp (the session's runtime
folder), an Xvfb display on a number Xvfb itself picks as free, a D-Bus
session bus of its own, and, on request, a sound server (the PulseAudio
daemon, or PipeWire with its PulseAudio server) with a null sink "vsink"
whose monitor is the program's microphone, tones played into that sink,
and the server's faults: stopped, killed, its sink suspended.

Every socket of the session lives in the runtime folder, never under the
checkout: a Unix socket path holds at most 107 bytes, and a checkout may
sit at any depth. The bus keeps the program and the sound server from
autolaunching a bus daemon of their own for the display (dbus-launch does
that when no session bus runs), which would outlive the session; nothing
can be activated on it. close() ends each process by its id, sweeps for
anything still carrying the session's tags, and removes the folder.
"""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from . import pipewire, processes, screen, wait

SCREEN = (1024, 768)
# The main window's titles: at rest, while recording, and while the sound is
# lost. Without a window manager an X window's name is its title.
LOST_SOUND_TITLE = "Orvane V0.02 — 音声が途切れました。再接続中…"
MAIN_TITLES = ("Orvane", "Orvane V0.02", LOST_SOUND_TITLE)
# What sun_path holds, less its closing NUL.
SOCKET_PATH_MAX = 107
# The sockets below the runtime folder: the sound server's and the bus's.
_SOCKETS = ("xdg/pulse/native", "bus")
_FOLDER_PREFIX = "orvane-"
# The random part mkdtemp adds to the prefix.
_RANDOM_LENGTH = 8

_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""
# What libdbus is given when there is no dbus-daemon to start: an address
# of no known kind, so that it connects nowhere and autolaunches nothing.
NO_BUS = "disabled:"


class SetupError(AssertionError):
    """Raised when the session cannot be set up; a test reports it as a failure."""


def private_folder():
    """A new folder of this user's alone, under $TMPDIR when every socket of
    the session fits below it there, else under /tmp."""
    longest = max(len(name) for name in _SOCKETS)
    for base in (tempfile.gettempdir(), "/tmp"):
        length = len(os.path.join(base, _FOLDER_PREFIX)) + _RANDOM_LENGTH + 1 + longest
        if length <= SOCKET_PATH_MAX:
            try:
                return Path(tempfile.mkdtemp(prefix=_FOLDER_PREFIX, dir=base))
            except OSError:
                continue
    raise SetupError(f"no private folder short enough for a Unix socket under "
                     f"{tempfile.gettempdir()} or /tmp")


def _read_line(read_fd, timeout, what):
    """The first line written to a pipe, read within `timeout` s; the pipe is
    closed. `what` names the line for the error raised when none comes."""
    line = b""
    deadline = time.monotonic() + timeout
    with os.fdopen(read_fd, "rb", buffering=0) as pipe:
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([pipe], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                raise SetupError(f"no {what} within {timeout} s")
            chunk = pipe.read(1)
            if not chunk:
                raise SetupError(f"no {what}: the writer closed the pipe (ended?)")
            line += chunk
    return line.decode().strip()


class Desktop:
    """The display, bus and sound server of one session.

    `logs` is the folder for the processes' output (kept under the build
    tree), `name` the session's name that prefixes each log, and `tag` the
    "NAME=value" entry of the environment by which every process of the
    session is found again. The bus carries a tag of its own, so that a
    test can tell the program's processes from the session's.
    """

    def __init__(self, logs, name, tag, screen=SCREEN):
        self.logs = Path(logs)
        self.name = name
        self.tag = tag
        self.screen = screen
        tag_name, tag_value = tag.split("=", 1)
        self.bus_tag = f"{tag_name}_BUS={tag_value}"
        self.runtime = None
        self.env = None
        self.display = None
        self.xvfb = self.bus = self.pulse = self.tone = None
        self.pipewire = None
        self.sound_kind = "pulseaudio"
        self._tones = 0
        # Extensions the display starts without (such as "MIT-SHM"), for a
        # program's ways around one that is missing.
        self.extensions_off = ()

    # ----- set-up -------------------------------------------------------

    def start(self, env):
        """Start the display and the bus; `env` (the session's environment)
        gains what a program needs to find them, and becomes self.env."""
        self.sweep()
        self.logs.mkdir(parents=True, exist_ok=True)
        self.runtime = private_folder()
        xdg = self.runtime / "xdg"
        xdg.mkdir(mode=0o700)
        client_conf = self.runtime / "pulse-client.conf"
        client_conf.write_text("autospawn = no\n")
        env.pop("WAYLAND_DISPLAY", None)
        tag_name, tag_value = self.tag.split("=", 1)
        env.update({
            tag_name: tag_value,
            "XDG_RUNTIME_DIR": str(xdg),
            "PULSE_CLIENTCONFIG": str(client_conf),
            "PULSE_SERVER": f"unix:{self._pulse_socket()}",
        })
        self.env = env
        self._start_bus()
        self._start_xvfb()

    def log(self, name):
        return open(self.logs / f"{self.name}-{name}.log", "ab")

    def spawn(self, args, log, env=None, **kwargs):
        """Start a child with its output appended to a log of this session."""
        with self.log(log) as out:
            return subprocess.Popen(args, env=self.env if env is None else env, stdout=out,
                                    stderr=subprocess.STDOUT, **kwargs)

    def _start_bus(self):
        if shutil.which("dbus-daemon") is None:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = NO_BUS
            return
        config = self.runtime / "bus.conf"
        config.write_text(_BUS_CONFIG.format(socket=self.runtime / "bus"))
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env.pop(self.tag.split("=", 1)[0])
        bus_name, bus_value = self.bus_tag.split("=", 1)
        env[bus_name] = bus_value
        read_fd, write_fd = os.pipe()
        self.bus = self.spawn(["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile",
                               f"--print-address={write_fd}"], "dbus", env=env,
                              pass_fds=(write_fd,))
        os.close(write_fd)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(
            read_fd, 30, f"address from the session bus (see {self.logs})")

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = self.spawn(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.screen[0]}x{self.screen[1]}x24",
             "-nolisten", "tcp", *(a for name in self.extensions_off for a in ("-extension", name))],
            "xvfb", pass_fds=(write_fd,))
        os.close(write_fd)
        number = _read_line(read_fd, 30, f"display number from Xvfb (see {self.logs})")
        if not number.isdigit():
            raise SetupError(f"Xvfb reported {number!r} as its display number")
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display

    # ----- the sound server ---------------------------------------------

    def _pulse_socket(self):
        return self.runtime / "xdg" / "pulse" / "native"

    def start_sound_server(self, default_source=None, kind=None):
        """A sound server with the null sink vsink; `default_source` (such
        as "vsink.monitor") is made the default source. `kind` is
        "pulseaudio" (the PulseAudio daemon) or "pipewire" (PipeWire with
        its PulseAudio server); by default the kind started last, at first
        the daemon."""
        if self.pulse is not None:
            return
        self.sound_kind = kind or self.sound_kind
        if self.sound_kind == "pipewire":
            self._start_pipewire()
        else:
            self._start_pulseaudio()
        if default_source:
            self._make_default(default_source)

    def _start_pulseaudio(self):
        if shutil.which("pulseaudio") is None:
            raise SetupError("pulseaudio is missing: install pulseaudio pulseaudio-utils")
        self.pulse = self.spawn(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--load=module-native-protocol-unix",
             "--load=module-null-sink sink_name=vsink",
             "--load=module-always-sink"], "pulseaudio")
        socket_path = self._pulse_socket()
        wait.until(lambda: socket_path.exists() or self.pulse.poll() is not None, 30,
                   "the PulseAudio socket")
        if self.pulse.poll() is not None:
            raise SetupError(f"pulseaudio ended at once; see {self.logs}")

    def _start_pipewire(self):
        missing = [tool for tool in pipewire.NEEDED if shutil.which(tool) is None]
        if missing:
            raise SetupError("missing for PipeWire: " + " ".join(missing) +
                             "; install pipewire pipewire-pulse wireplumber")
        if self.pipewire is None:
            self.pipewire = pipewire.PipeWire(self)
            self.pipewire.start()
        else:
            self.pipewire.start_pulse_server()
        self.pulse = self.pipewire.pulse

    def sound_server_pids(self):
        """The sound server's processes by name, for measuring what they
        spend: the PulseAudio daemon, or PipeWire's (see PipeWire.pids)."""
        if self.pipewire is not None:
            return self.pipewire.pids()
        return {"pulseaudio": self.pulse.pid} if self.pulse is not None else {}

    def _make_default(self, source):
        """Make `source` the default; PipeWire keeps the default in its
        session manager's metadata, which may take a moment."""
        def made():
            subprocess.run(["pactl", "set-default-source", source], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                           check=False)
            info = subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, timeout=30, check=False).stdout
            return f"Default Source: {source}\n".encode() in info
        wait.until(made, 30, f"{source} to be the default source")

    def stop_sound_server(self):
        """End the sound server (and the tone that fed it), as when the
        sound server goes away under a running program. Under PipeWire
        only its PulseAudio server ends, killed as in a crash."""
        self.stop_tone()
        if self.pipewire is not None:
            self.pipewire.kill_pulse_server()
        else:
            processes.end_child(self.pulse)
            # A new daemon must not find the old one's socket and lock.
            if self.runtime is not None:
                shutil.rmtree(self.runtime / "xdg" / "pulse", ignore_errors=True)
        self.pulse = None

    def kill_sound_server(self):
        """SIGKILL the sound server the program talks to (the PulseAudio
        daemon, or PipeWire's PulseAudio server), as in a crash."""
        processes.kill_child(self.pulse)
        self.stop_sound_server()

    def pause_sound_server(self, paused):
        """SIGSTOP (True) or SIGCONT (False) the server the program talks to."""
        self.pulse.send_signal(signal.SIGSTOP if paused else signal.SIGCONT)

    def suspend_sink(self, suspended):
        """`pactl suspend-sink vsink 1|0`: the microphone (the sink's monitor)
        sleeps with it."""
        subprocess.run(["pactl", "suspend-sink", "vsink", "1" if suspended else "0"],
                       env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30, check=True)

    def play_tone(self, seconds=120, frequency=440, volume=0.5, effects=()):
        """Play a sine tone into the null sink (see DesktopSession.play_tone)."""
        # A new file for each tone, made before the old tone stops, so that
        # a change of tone leaves no gap of silence.
        self._tones += 1
        tone = self.runtime / f"tone-{self._tones}.wav"
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", str(tone), "synth", str(seconds),
                        "sine", str(frequency), "vol", str(volume), *effects],
                       env=self.env, check=True, timeout=120)
        self.stop_tone()
        self.tone = self.spawn(["paplay", "-d", "vsink", str(tone)], "paplay")
        for old in self.runtime.glob("tone-*.wav"):
            if old != tone:
                old.unlink()

    def stop_tone(self):
        processes.end_child(self.tone)
        self.tone = None

    # ----- tear-down ----------------------------------------------------

    def sweep(self):
        """End whatever carries the session's tags: what the session's
        children started, or what a killed earlier run left behind."""
        processes.end_pids(processes.tagged_pids(self.tag))
        processes.end_pids(processes.tagged_pids(self.bus_tag))

    def close(self):
        """End the tone, the sound server, the display and the bus (the
        session ends its program first), then remove the folder."""
        self.stop_sound_server()
        if self.pipewire is not None:
            self.pipewire.stop()
            self.pipewire = None
        processes.end_child(self.xvfb)
        self.xvfb = None
        processes.end_child(self.bus)
        self.bus = None
        self.sweep()
        if self.runtime is not None:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None


class DesktopSession:
    """Base of a test session that owns a Desktop as self.desktop and has
    start() and close(): the desktop's parts under the names the tests
    know, its logs and children, and `with`, which closes what a start
    that fails half-way has already started."""

    env = property(lambda self: self.desktop.env)
    display = property(lambda self: self.desktop.display)
    runtime = property(lambda self: self.desktop.runtime)
    xvfb = property(lambda self: self.desktop.xvfb)
    pulse = property(lambda self: self.desktop.pulse)
    tone = property(lambda self: self.desktop.tone)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _log(self, name):
        return self.desktop.log(name)

    def _spawn(self, args, log, **kwargs):
        """Start a child with its output appended to a log of this session."""
        return self.desktop.spawn(args, log, **kwargs)

    def play_tone(self, seconds=120, frequency=440, volume=0.5, effects=()):
        """Play a sine tone into the null sink, whose monitor is the program's microphone.

        `volume` is the sine's amplitude as a fraction of full scale; the
        program's 16-bit blocks then peak at about volume x 32767 (measured:
        16382 for 0.5), since the null sink passes the samples unchanged.
        `effects` are further sox effects, such as ("tremolo", "1", "50").
        """
        self.desktop.play_tone(seconds, frequency, volume, effects)

    def stop_tone(self):
        self.desktop.stop_tone()

    # ----- the program --------------------------------------------------
    # A subclass keeps the running program (its process, client size and
    # origin on the screen) or None as self.program, and the folder for
    # screenshots as self.artifacts.

    def stop_program(self):
        if self.program is not None:
            processes.end_child(self.program.process)
            self.program = None

    def program_gone(self):
        return self.program is None or self.program.process.poll() is not None

    # ----- looking ------------------------------------------------------

    def shot(self):
        origin = self.program.origin if self.program else (0, 0)
        return screen.capture(self.env, *self.desktop.screen, origin)

    def keep(self, shot, name):
        """Write a screenshot into the artifacts directory and return its path."""
        path = self.artifacts / name
        shot.save_png(path, self.env)
        return path

    def x_window_named_or_none(self, title):
        """The id of a visible X window named exactly `title`, or None."""
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=30, check=False)
        ids = result.stdout.split()
        return ids[0].decode() if ids else None

    def x_window_or_none(self):
        """The main window's X window id, or None while it is not shown."""
        for title in MAIN_TITLES:
            found = self.x_window_named_or_none(title)
            if found:
                return found
        return None

    def x_window(self):
        """The main window's X window id, once it is shown."""
        return wait.until(self.x_window_or_none, 20, "the X window of the dialog")
