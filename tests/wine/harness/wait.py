"""Polling with a deadline: the only way the Wine tests wait for anything."""

import time


class Timeout(AssertionError):
    pass


def until(condition, timeout, what, interval=0.1):
    """Call condition() until it returns something truthy; return that value.

    Raises Timeout (an AssertionError, so a test reports it as a failure)
    naming `what` and the last value seen when the deadline passes.
    """
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = condition()
        if last:
            return last
        if time.monotonic() >= deadline:
            raise Timeout(f"timed out after {timeout:.0f} s waiting for {what}; last seen: {last!r}")
        time.sleep(interval)


def changes_during(read, seconds, interval=0.1):
    """Every value read() gives over a stretch of time, each change once, in
    order (for checks that something moves, or that nothing does)."""
    end = time.monotonic() + seconds
    seen = []
    while time.monotonic() < end:
        value = read()
        if not seen or seen[-1] != value:
            seen.append(value)
        time.sleep(interval)
    return seen
