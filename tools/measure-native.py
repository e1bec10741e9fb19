#!/usr/bin/env python3
"""Measures the native Linux Orvane as a user runs it, on a private Xvfb
display with a private PulseAudio daemon whose null sink is silent:

- start to first paint: from starting the process to the main dialog's first
  paint on the screen (asked of the program's window inspector every 2 ms),
  over several starts;
- CPU while recording silence: utime + stime of the process (every thread)
  from /proc over 20 s after START, as a share of one core; the X server's
  share is shown beside it.

usage: tools/measure-native.py [path/to/orvane] (default build/native/platform/qt/orvane)
"""

import os
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "qt" / "gui"))

import native  # noqa: E402
from harness import wait  # noqa: E402

STARTS = 5
CPU_SECONDS = 20.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def first_paint(session):
    with session._log("orvane") as err:
        started = time.monotonic()
        process = subprocess.Popen([str(session.exe)], env=session.env, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=err, bufsize=0)
    session.program = native.Program(process, None, None)
    while True:
        if int(session.ask("paints", timeout=30)) >= 1:
            elapsed = time.monotonic() - started
            break
        time.sleep(0.002)
    session.stop_program()
    return elapsed


def main():
    if len(sys.argv) > 1:
        os.environ["ORVANE_NATIVE"] = sys.argv[1]
    os.environ.setdefault("ORVANE_GUI_WORK", str(REPO / "build" / "measure-native"))
    with native.NativeSession(audio=True, name="measure") as session:
        times = sorted(first_paint(session) for _ in range(STARTS))
        print(f"start to first paint over {STARTS} starts: median {times[len(times) // 2] * 1000:.0f} ms, "
              f"range {times[0] * 1000:.0f} to {times[-1] * 1000:.0f} ms")

        program = session.start_program()
        session.click(1006)
        wait.until(lambda: session.title() == "Orvane V0.02", 20, "the recording to start")
        pid, xvfb = program.process.pid, session.xvfb.pid
        program_before, x_before = cpu_ticks(pid), cpu_ticks(xvfb)
        began = time.monotonic()
        time.sleep(CPU_SECONDS)
        seconds = time.monotonic() - began
        program_share = (cpu_ticks(pid) - program_before) / TICKS / seconds * 100
        x_share = (cpu_ticks(xvfb) - x_before) / TICKS / seconds * 100
        level = session.text(1002)
        print(f"recording silence for {seconds:.1f} s ({level!r}): orvane {program_share:.2f} % "
              f"of one core, Xvfb {x_share:.2f} %")


if __name__ == "__main__":
    main()
