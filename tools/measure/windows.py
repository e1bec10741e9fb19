"""Measuring windows: consecutive stretches of equal length over groups of
processes, each giving a group's CPU share of one core and its wake-ups
per second, summed over the group's processes and their threads."""

import statistics
import time

from . import counters


class ProcessGone(RuntimeError):
    pass


def _read(groups):
    return {name: {pid: counters.thread_counters(pid) for pid in pids}
            for name, pids in groups.items()}


def measure(groups, count, seconds):
    """`groups`: {name: [pid, ...]}. Returns one {name: (cpu %, wake-ups/s)}
    per window. The windows follow one another without a gap: the reading
    that ends one begins the next. Raises ProcessGone when a process of a
    group ended during a window."""
    results = []
    began = time.monotonic()
    before = _read(groups)
    for _ in range(count):
        time.sleep(seconds)
        ended = time.monotonic()
        after = _read(groups)
        elapsed = ended - began
        figures = {}
        for name, pids in groups.items():
            cpu_ns = switches = 0
            for pid in pids:
                if not after[name][pid]:
                    raise ProcessGone(f"{name} (pid {pid}) ended during a window")
                pid_ns, pid_switches = counters.spent(before[name][pid], after[name][pid])
                cpu_ns += pid_ns
                switches += pid_switches
            figures[name] = (cpu_ns / (elapsed * 1e9) * 100, switches / elapsed)
        results.append(figures)
        began, before = ended, after
    return results


def spread(values):
    """(median, lowest, highest)."""
    return statistics.median(values), min(values), max(values)
