#!/usr/bin/env python3
"""Measures the native Linux Orvane as a user runs it, on a private Xvfb
display with a private sound server whose null sink is silent (its monitor
is the default source), under the PulseAudio daemon and under PipeWire.

For each sound server, one Markdown table with a row per scenario: the bare
capture with parec in the program's own format and fragment (the floor any
recorder of that format pays), no client at all, the program open with its
clock stopped, a bare Qt window whose 100 ms timer does nothing (the floor
of that idle figure: the program ticks as often), a bare X client that sends
one request a second (the floor of the X server's share: the digits change
every second), recording silence, recording a 440 Hz tone, recording with
the copy on disk turned off, and recording with the speaker's display open.
Each cell is the median and the spread (lowest–highest) over the windows of
the CPU share of one core and the wake-ups per second of the program (parec
in the bare capture), and the CPU of Xvfb and of the sound server. Printed
once per run: start to first paint, over several starts.

The sound servers' real-time threads run under normal scheduling while
they are measured (tools/measure/realtime.py says why; --keep-realtime
leaves them as they start).

The machine's other load shows in every figure; compare rows of one run.

With --rounds R, each scenario's windows are taken in R turns, the
scenarios one after another in every turn: the speed of a shared machine
drifts over the minutes a run takes, and so it weighs on every row alike
and not on the rows measured last.

With --baseline PATH, each scenario that runs the program runs first with
the orvane at PATH (another build, say main's), its row marked so, then
with the program measured: both in one run, under the same load.

Scenario l (the speaker's digits flashing) holds only for the ten seconds
from its second alarm: take --windows 4 --seconds 2 for it.

usage: tools/measure-native.py [--windows N] [--seconds S] [--rounds R]
           [--servers pulseaudio,pipewire] [--scenarios a,c,silence,...]
           [--threads] [--starts N] [--keep-realtime] [--baseline PATH]
           [path/to/orvane]   (default build/native/platform/qt/orvane)
"""

import argparse
import os
import signal
import sys
import time
from pathlib import Path

# The checkout stays as it was: no __pycache__ beside the tool or the harness.
sys.dont_write_bytecode = True
REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "wine"))
sys.path.insert(0, str(REPO / "tests" / "qt" / "gui"))
sys.path.insert(0, str(REPO / "tools"))

import native  # noqa: E402
from measure import first_paint, machine, realtime, scenarios, table, windows  # noqa: E402

SERVERS = ("pulseaudio", "pipewire")
SERVER_TITLES = {"pulseaudio": "PulseAudio daemon",
                 "pipewire": "PipeWire (pipewire, wireplumber, pipewire-pulse)"}
# After START (or parec's start) the program opens its stream and fills its
# first blocks; the windows begin once that has passed.
SETTLE_SECONDS = 3.0
# With no client, PipeWire suspends the idle sink only after 5 s; the
# baseline is the server at rest, so it waits past that.
IDLE_SETTLE_SECONDS = 7.0
# The scenarios that run the program itself, which --baseline doubles.
PROGRAM_SCENARIOS = {"idle", "silence", "tone", "no-copy", "speaker", "speaker-full",
                     "speaker-flash"}


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program", nargs="?", help="the native orvane to measure")
    parser.add_argument("--windows", type=int, default=5, help="windows per scenario (5)")
    parser.add_argument("--seconds", type=float, default=20.0, help="length of a window (20 s)")
    parser.add_argument("--rounds", type=int, default=1,
                        help="turns over the scenarios, the windows shared among them (1)")
    parser.add_argument("--servers", default=",".join(SERVERS),
                        help="sound servers, comma-separated (pulseaudio,pipewire)")
    parser.add_argument("--scenarios", default=None,
                        help="a subset by letter or name: " +
                             ", ".join(f"{s.letter}={s.name}" for s in scenarios.ALL))
    parser.add_argument("--threads", action="store_true",
                        help="also list the program's threads by name with their figures")
    parser.add_argument("--starts", type=int, default=5,
                        help="starts timed to the first paint (5; 0 skips it)")
    parser.add_argument("--baseline", default=None,
                        help="another orvane, measured in each scenario before the program")
    parser.add_argument("--keep-realtime", action="store_true",
                        help="leave the sound servers' real-time threads real-time "
                             "(see tools/measure/realtime.py)")
    args = parser.parse_args()
    servers = [s.strip() for s in args.servers.split(",") if s.strip()]
    unknown = set(servers) - set(SERVERS)
    if unknown or not servers:
        parser.error(f"--servers takes {', '.join(SERVERS)}")
    if args.windows < 1 or args.seconds <= 0:
        parser.error("--windows must be at least 1 and --seconds above 0")
    if not 1 <= args.rounds <= args.windows:
        parser.error("--rounds must be between 1 and --windows")
    try:
        chosen = scenarios.choose(args.scenarios)
    except ValueError as error:
        parser.error(str(error))
    return args, servers, chosen


def run(session, scenario, args, count):
    """(label, windows, note) of `count` windows of one scenario; a scenario
    that fails gives no figures and says why, and the others still run."""
    settle = IDLE_SETTLE_SECONDS if scenario.name == "no-client" else SETTLE_SECONDS
    total = settle + count * args.seconds
    print(f"  {scenario.label} ...", file=sys.stderr, flush=True)
    try:
        servers = (lambda: []) if args.keep_realtime else (
            lambda: session.desktop.sound_server_pids().values())
        with realtime.kept_normal(servers) as moved, scenario.start(session, total) as running:
            time.sleep(settle)
            groups = {"x": [session.xvfb.pid],
                      "sound": sorted(session.desktop.sound_server_pids().values())}
            if running.pid is not None:
                groups["program"] = [running.pid]
            detail = "program" if args.threads and running.pid is not None else None
            figures = windows.measure(groups, count, args.seconds, detail)
            note = running.check()
            if moved():
                note += f"{', ' if note else ''}{moved()} real-time threads of the server demoted"
            return scenario.label, figures, note
    except (scenarios.ScenarioFailed, windows.ProcessGone, AssertionError) as error:
        # wait.Timeout and the session's own failures are AssertionErrors.
        return scenario.label, [], f"failed: {error}"


def windows_in_round(total, rounds, index):
    """The windows of turn `index`: `total` shared as evenly as can be, the
    earlier turns taking what does not divide."""
    return total // rounds + (1 if index < total % rounds else 0)


def run_rounds(session, chosen, args):
    """(label, windows, note) per scenario, in the order chosen, over all
    turns. A scenario that failed in a turn keeps the windows it has and
    the note of its failure."""
    program = session.exe
    # (scenario, program, label) in the order measured.
    runs = []
    for scenario in chosen:
        if args.baseline and scenario.name in PROGRAM_SCENARIOS:
            runs.append((scenario, Path(args.baseline), f"{scenario.label} — baseline"))
        runs.append((scenario, program, scenario.label))
    taken = {label: [] for _s, _p, label in runs}
    notes = {}
    for index in range(args.rounds):
        count = windows_in_round(args.windows, args.rounds, index)
        for scenario, exe, label in runs:
            session.exe = exe
            _label, figures, note = run(session, scenario, args, count)
            taken[label].extend(figures)
            if not notes.get(label, "").startswith("failed"):
                notes[label] = note
    session.exe = program
    return [(label, taken[label], notes[label]) for _s, _p, label in runs]


def end_on_signal(number, _frame):
    # SystemExit unwinds through every `with` and `finally`, which end the
    # processes this tool started.
    raise SystemExit(128 + number)


def main():
    args, servers, chosen = arguments()
    signal.signal(signal.SIGTERM, end_on_signal)
    signal.signal(signal.SIGHUP, end_on_signal)
    if args.program:
        os.environ["ORVANE_NATIVE"] = args.program
    os.environ.setdefault("ORVANE_GUI_WORK", str(REPO / "build" / "measure-native"))

    print("## Orvane native: CPU and wake-ups\n")
    print(machine.describe(servers))
    print(f"- program: {native.program_path()}")
    turns = f", in {args.rounds} turns over the scenarios" if args.rounds > 1 else ""
    print(f"- {args.windows} windows of {args.seconds:g} s per scenario{turns}, each turn after "
          f"{SETTLE_SECONDS:g} s of settling ({IDLE_SETTLE_SECONDS:g} s with no client); "
          f"cells: median (lowest–highest); CPU as % of one core, from the scheduler's "
          f"nanosecond counters summed over all threads; wake-ups: voluntary context "
          f"switches of all threads per second")
    if args.keep_realtime:
        print("- the sound servers' real-time threads left as they start\n", flush=True)
    else:
        print("- the sound servers' real-time threads under normal scheduling "
              "(tools/measure/realtime.py)\n", flush=True)

    paint_line = None
    for server in servers:
        print(f"{SERVER_TITLES[server]}:", file=sys.stderr, flush=True)
        try:
            with native.NativeSession(audio=True, name=f"measure-{server}",
                                      sound_kind=server) as session:
                if paint_line is None and args.starts > 0:
                    paint_line = first_paint.measure(session, args.starts)
                    print(f"- {paint_line}\n", flush=True)
                rows = run_rounds(session, chosen, args)
        except native.SetupError as error:
            # A machine without one of the servers still measures the other.
            print(f"### {SERVER_TITLES[server]}\n\nnot measured: {error}\n", flush=True)
            continue
        print(table.render(SERVER_TITLES[server], rows) + "\n", flush=True)
        if args.threads:
            print(table.threads(SERVER_TITLES[server], rows) + "\n", flush=True)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(130)
