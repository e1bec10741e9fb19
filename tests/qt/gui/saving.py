"""Saving the recording as a user does: the context menu opened on the
chart, its save entry, and Qt's file dialog typed into."""

import subprocess
import time

from harness import wait


def xdotool(session, *args):
    return subprocess.run(["xdotool", *args], env=session.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=30, check=True).stdout.decode()


def visible_windows(session):
    """The program's visible X windows (the dialog, and a menu while open)."""
    pid = str(session.program.process.pid)
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", pid],
                            env=session.env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=30, check=False)
    return result.stdout.split()


def save_recording(session, chart, path):
    """Save the recording to `path` and wait until it is there; return the
    monotonic time at which the name was confirmed."""
    folder = path.parent
    # The context menu, opened on the chart (no control there), shows
    # as a second window of the program; its save entries come last but
    # for the choice of input, and the one that can be chosen (the
    # recording's, or the last recording's) is the first above it.
    windows = len(visible_windows(session))
    ox, oy = session.program.origin
    xdotool(session, "mousemove", "--sync", str(ox + chart.left + 20),
             str(oy + chart.top + 20), "click", "3")
    wait.until(lambda: len(visible_windows(session)) > windows, 10, "the context menu")
    xdotool(session, "key", "Up", "Up", "Return")
    wait.until(lambda: session.ask("modal") != "-", 10, "the file dialog")
    # Its name box has the focus, holding the suggested name.
    xdotool(session, "key", "ctrl+a")
    xdotool(session, "type", "--delay", "5", str(path))
    confirmed = time.monotonic()
    xdotool(session, "key", "Return")
    # The file appears under its name only by the final rename; the
    # temporary file beside it is gone by then.
    wait.until(lambda: path.exists() and not list(folder.glob(".orvane-*.part")), 30,
               f"{path.name} to be saved")
    wait.until(lambda: session.ask("modal") == "-", 10, "the file dialog to close")
    return confirmed
