"""The sound servers' real-time threads, put under normal scheduling while
they are measured.

PipeWire gives its data threads SCHED_FIFO when it can (priority 88; as
root here in some runs and not in others; a desktop gets it through
RTKit). On the 2-core virtual machines this tool was written on,
PipeWire's servers fall, for minutes at a time,
into a state where every wake-up costs up to ten times as much, most of it
kernel time in the virtual machine's interrupt switch. Real-time threads
bring it on: in alternate 15 s windows of one `parec` recording, the
servers spent 7.5 to 16 % of a core in 11 of 12 windows with those threads
real-time, and 0.55 to 1.5 % in all 12 without. It is not the only cause:
it also came in a run in which no thread of theirs was real-time. Measured
under normal scheduling, the scenarios at least compare the program with
the bare capture without that trigger; --keep-realtime measures the
servers as they start. A server may make a thread real-time only once a
stream runs, so they are looked at again every half second while a
scenario lasts.
"""

import os
import threading
from contextlib import contextmanager

REALTIME = (os.SCHED_FIFO, os.SCHED_RR)


def demote(pids):
    """Puts every SCHED_FIFO or SCHED_RR thread of the processes `pids`
    under SCHED_OTHER. Returns how many it moved; a thread or process that
    ended meanwhile is passed over."""
    moved = 0
    for pid in pids:
        try:
            threads = os.listdir(f"/proc/{pid}/task")
        except OSError:
            continue
        for name in threads:
            tid = int(name)
            try:
                if os.sched_getscheduler(tid) in REALTIME:
                    os.sched_setscheduler(tid, os.SCHED_OTHER, os.sched_param(0))
                    moved += 1
            except OSError:
                continue
    return moved


@contextmanager
def kept_normal(pids, every=0.5):
    """For its scope, demotes the real-time threads of `pids` (a callable
    giving the processes) at once and every `every` seconds after; yields
    a callable giving how many threads were moved so far."""
    moved = [demote(pids())]
    stop = threading.Event()

    def watch():
        while not stop.wait(every):
            moved[0] += demote(pids())
    watcher = threading.Thread(target=watch, name="realtime", daemon=True)
    watcher.start()
    try:
        yield lambda: moved[0]
    finally:
        stop.set()
        watcher.join()
