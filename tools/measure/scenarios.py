"""The situations measured, each a context manager that sets one up in a
running session (harness NativeSession with a sound server), yields what
runs in it, and takes down what it started.

What a scenario yields: the pid of the client measured (None when there
is none), and check(), called after the windows, which gives a short note
of what was seen (the level, the title) and raises ScenarioFailed when
the situation did not hold to the end.
"""

import re
import socket
import subprocess
from contextlib import contextmanager
from dataclasses import dataclass
from typing import Callable, Optional

import native
from harness import processes, wait

IDC_LEVEL = 1002
IDC_START = 1006
RECORDING_TITLE = "Orvane V0.02"
# The flash's scenario: the second alarm 3 s after START, so that its ten
# seconds hold windows of 8 s after the settling; the digits' text (MM:SS)
# from which it is over.
FLASH_ALARMS = {"Ring1Time": "00:01", "Ring2Time": "00:03"}
FLASH_END = "00:13"
SPEAKER_TITLE = "Orvane — 講演者用表示"
# The program's own capture: 22050 Hz mono S16LE in fragments of 4410
# samples (200 ms), from the default source.
PAREC = ["parec", "--rate=22050", "--channels=1", "--format=s16le", "--latency-msec=200"]


class ScenarioFailed(RuntimeError):
    pass


@dataclass
class Running:
    pid: Optional[int]
    check: Callable[[], str]


@dataclass
class Scenario:
    letter: str
    name: str
    label: str
    start: Callable  # (session, seconds the windows take) -> context manager


def _level(session):
    match = re.fullmatch(r"Level (\d+)", session.text(IDC_LEVEL))
    return int(match.group(1)) if match else None


def _record_streams(session):
    result = subprocess.run(["pactl", "list", "short", "source-outputs"], env=session.env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30,
                            check=False)
    return len(result.stdout.splitlines())


@contextmanager
def bare_capture(session, _seconds):
    with session._log("parec") as err:
        process = subprocess.Popen(PAREC, env=session.env, stdout=subprocess.DEVNULL, stderr=err)
    try:
        def check():
            if process.poll() is not None:
                raise ScenarioFailed(f"parec ended with code {process.returncode}")
            if _record_streams(session) != 1:
                raise ScenarioFailed("the server does not list parec's record stream alone")
            return "parec's record stream open"
        yield Running(process.pid, check)
    finally:
        processes.end_child(process)


@contextmanager
def no_client(session, _seconds):
    yield Running(None, lambda: "")


@contextmanager
def _program(session, dwords=None, strings=None):
    try:
        session.start_program(dwords=dwords, strings=strings)
        yield session.program.process.pid
    finally:
        session.stop_program()


def _still_recording(session, accept_level, what):
    """The note after a recording's windows: its title and level, which must
    still be the recording's."""
    if session.program_gone():
        raise ScenarioFailed("the program ended")
    title, level = session.title(), _level(session)
    if title != RECORDING_TITLE:
        raise ScenarioFailed(f"the title became {title!r}")
    if level is None or not accept_level(level):
        raise ScenarioFailed(f"the level read {session.text(IDC_LEVEL)!r}, not {what}")
    return f"Level {level}"


def _start_recording(session):
    session.click(IDC_START)
    wait.until(lambda: session.title() == RECORDING_TITLE, 20, "the recording to start")


@contextmanager
def idle(session, _seconds):
    with _program(session) as pid:
        def check():
            if session.program_gone():
                raise ScenarioFailed("the program ended")
            title = session.title()
            if title != "Orvane":
                raise ScenarioFailed(f"the title became {title!r}")
            return "clock stopped"
        yield Running(pid, check)


def _bench_program(name):
    # Built beside the program measured, by the same build.
    return native.program_path().parents[2] / "bench" / "native" / name


def _floor(name, what):
    """A bench program that only ticks, measured as the program is."""
    @contextmanager
    def scenario(session, _seconds):
        program = _bench_program(name)
        if not program.is_file():
            raise ScenarioFailed(f"{program} is not built")
        with session._log(name) as err:
            process = subprocess.Popen([str(program)], env=session.env, stdout=subprocess.DEVNULL,
                                       stderr=err)
        try:
            def check():
                if process.poll() is not None:
                    raise ScenarioFailed(f"{name} ended with code {process.returncode}")
                return what
            yield Running(process.pid, check)
        finally:
            processes.end_child(process)
    return scenario


def _copy_note(session, kept):
    """Whether the copy on disk is there, as the settings say it must be."""
    folder = session.copies_folder()
    there = folder.is_dir() and any(path.is_file() for path in folder.rglob("*"))
    if there != kept:
        raise ScenarioFailed(f"the copy on disk is {'there' if there else 'missing'} in {folder}")
    return "copy on disk" if kept else "no copy on disk"


def _recording_silence(dwords=None, kept=True):
    @contextmanager
    def scenario(session, _seconds):
        with _program(session, dwords) as pid:
            _start_recording(session)
            yield Running(pid, lambda: ", ".join([
                _still_recording(session, lambda n: n == 0, "silence"), _copy_note(session, kept)]))
    return scenario


@contextmanager
def tone(session, seconds):
    # Long enough for the settling and every window, with room to spare.
    session.play_tone(seconds=seconds + 60, frequency=440, volume=0.5)
    try:
        with _program(session) as pid:
            _start_recording(session)
            wait.until(lambda: (_level(session) or 0) > 0, 20, "the tone in the level text")
            yield Running(pid, lambda: _still_recording(session, lambda n: n > 0, "the tone"))
    finally:
        session.stop_tone()


def _speaker_windows(session):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{SPEAKER_TITLE}$"],
                            env=session.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            timeout=30, check=False)
    return result.stdout.split()


def _raise(session, window):
    subprocess.run(["xdotool", "windowraise", window], env=session.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=True)


def _speaker(dwords, shown, strings=None, flashing=False):
    return lambda session, seconds: _speaker_open(session, seconds, dwords, shown, strings,
                                                  flashing)


@contextmanager
def _speaker_open(session, _seconds, dwords, shown, strings=None, flashing=False):
    with _program(session, dwords, strings) as pid:
        speakers = wait.until(lambda: session.ask("speaker") != "-" and _speaker_windows(session),
                              20, "the speaker's display to open")
        # It opens where it was left, by default over the middle of the
        # screen and of START: the main window comes up for the click, and
        # the speaker's display goes back on top as a speaker keeps it.
        _raise(session, session.x_window())
        _start_recording(session)
        _raise(session, speakers[0].decode())

        def check():
            note = _still_recording(session, lambda n: n == 0, "silence")
            if session.ask("speaker") == "-" or not _speaker_windows(session):
                raise ScenarioFailed("the speaker's display closed")
            fields = session.ask("speaker").split("\t")
            w, h, full = fields[2], fields[3], fields[4] == "1"
            if full != (shown == "full screen"):
                raise ScenarioFailed(f"the speaker's display is not {shown}")
            if flashing and fields[6] >= FLASH_END:
                raise ScenarioFailed(f"the flash was over at {fields[6]}: take fewer or shorter "
                                     "windows (--windows 4 --seconds 2)")
            return f"{note}, speaker's display {shown} ({w}×{h})"
        yield Running(pid, check)


# The network view's page, at a port free when the scenario starts.
VIEW_TOKEN = "0123456789abcdef0123456789abcdef"


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _view(recording, clients):
    @contextmanager
    def scenario(session, _seconds):
        port = _free_port()
        session.start_program(dwords={"NetworkView": 1, "NetworkViewPort": port},
                              strings={"NetworkViewToken": VIEW_TOKEN})
        readers = []
        try:
            url = f"http://127.0.0.1:{port}/{VIEW_TOKEN}"
            wait.until(lambda: subprocess.run(["curl", "-sf", "-o", "/dev/null", url],
                                              timeout=10, check=False).returncode == 0,
                       20, "the network view's page")
            if recording:
                _start_recording(session)
            # Clients that read the page's stream as a browser would.
            for _ in range(clients):
                readers.append(subprocess.Popen(
                    ["curl", "-sN", "-H", "Accept: text/event-stream", "-o", "/dev/null", url]))

            def check():
                note = (_still_recording(session, lambda n: n == 0, "silence") if recording
                        else "clock stopped")
                if any(reader.poll() is not None for reader in readers):
                    raise ScenarioFailed("a client's stream ended")
                return f"{note}, network view on, {clients} client(s)"
            yield Running(session.program.process.pid, check)
        finally:
            for reader in readers:
                reader.terminate()
                reader.wait(timeout=10)
            session.stop_program()
    return scenario


ALL = [
    Scenario("a", "parec", "(a) bare capture: parec, same format and fragment", bare_capture),
    Scenario("b", "no-client", "(b) no client: sound server and Xvfb idle", no_client),
    Scenario("c", "idle", "(c) Orvane open, clock stopped", idle),
    Scenario("j", "wake", "(j) a bare process waking every 100 ms, no window",
             _floor("orvane_bare_wake", "ten wake-ups a second")),
    Scenario("i", "qt-tick", "(i) a bare Qt window whose 100 ms timer does nothing",
             _floor("orvane_bare_tick", "a 642×352 window, a 100 ms timer")),
    Scenario("k", "x-second", "(k) a bare X client sending one request a second",
             _floor("orvane_bare_x_second", "the X server woken once a second")),
    Scenario("d", "silence", "(d) Orvane recording silence", _recording_silence()),
    Scenario("e", "tone", "(e) Orvane recording a 440 Hz tone", tone),
    Scenario("f", "no-copy", "(f) recording silence, KeepCopy=0",
             _recording_silence({"KeepCopy": 0}, kept=False)),
    Scenario("g", "speaker", "(g) recording silence, speaker's display open",
             _speaker({"SpeakerOpen": 1}, "open")),
    Scenario("h", "speaker-full", "(h) recording silence, speaker's display full screen",
             _speaker({"SpeakerOpen": 1, "SpeakerFullScreen": 1}, "full screen")),
    Scenario("l", "speaker-flash",
             "(l) recording silence, speaker's display open, its digits flashing",
             _speaker({"SpeakerOpen": 1}, "open", FLASH_ALARMS, flashing=True)),
    Scenario("o", "view-idle", "(o) clock stopped, network view on, no client",
             _view(recording=False, clients=0)),
    Scenario("p", "view", "(p) recording silence, network view on, no client",
             _view(recording=True, clients=0)),
    Scenario("q", "view-clients", "(q) recording silence, network view on, 4 clients",
             _view(recording=True, clients=4)),
]


def choose(names):
    """The scenarios named (by letter or name, comma-separated), in the
    order of ALL; all of them for None."""
    if names is None:
        return list(ALL)
    wanted = {name.strip() for name in names.split(",") if name.strip()}
    known = {s.letter for s in ALL} | {s.name for s in ALL}
    unknown = wanted - known
    if unknown:
        raise ValueError(f"unknown scenarios: {', '.join(sorted(unknown))}; "
                         f"known: {', '.join(f'{s.letter}={s.name}' for s in ALL)}")
    return [s for s in ALL if s.letter in wanted or s.name in wanted]
