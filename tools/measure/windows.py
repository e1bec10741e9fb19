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


def measure(groups, count, seconds, detail=None):
    """`groups`: {name: [pid, ...]}. Returns one {name: (cpu %, wake-ups/s)}
    per window. The windows follow one another without a gap: the reading
    that ends one begins the next. Raises ProcessGone when a process of a
    group ended during a window. With `detail`, the name of a group, each
    window also holds "threads": {thread name: (cpu %, wake-ups/s)} of
    that group's processes."""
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
        if detail is not None:
            threads = {}
            for pid in groups[detail]:
                names = counters.thread_names(pid)
                spent = counters.by_name(before[detail][pid], after[detail][pid], names)
                for thread, (cpu_ns, switches) in spent.items():
                    old_ns, old_switches = threads.get(thread, (0, 0))
                    threads[thread] = (old_ns + cpu_ns, old_switches + switches)
            figures["threads"] = {thread: (cpu_ns / (elapsed * 1e9) * 100, switches / elapsed)
                                  for thread, (cpu_ns, switches) in threads.items()}
        results.append(figures)
        began, before = ended, after
    return results


def spread(values):
    """(median, lowest, highest)."""
    return statistics.median(values), min(values), max(values)
