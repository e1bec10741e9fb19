"""Ending the processes a test session started: its children by their
process ids, and whatever still carries the session's tag in its
environment (grandchildren, or leftovers of a killed earlier run)."""

import os
import signal
import subprocess
import time


def tagged_pids(tag):
    """Pids of processes whose environment holds `tag` ("NAME=value"), from
    this or a past run, other than this process and its ancestors."""
    needle = tag.encode()
    pids = []
    ours = ancestors()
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


def ancestors():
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


def is_zombie(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(")")[-1].split()[0] == "Z"
    except OSError:
        return True


def end_pids(pids, grace=5.0):
    """SIGTERM to each, then SIGKILL to those still there after `grace` s."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + grace
    alive = list(pids)
    while alive and time.monotonic() < deadline:
        alive = [p for p in alive if os.path.exists(f"/proc/{p}") and not is_zombie(p)]
        time.sleep(0.1)
    for pid in alive:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def end_child(process, timeout=10):
    """Terminate a child started with subprocess and wait for it (None: nothing)."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=timeout)


def kill_child(process, timeout=10):
    """SIGKILL a child started with subprocess, as a crash would end it, and reap it."""
    if process is None or process.poll() is not None:
        return
    process.kill()
    process.wait(timeout=timeout)
