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


def choose_type(session, index):
    """Tab from the name box to the dialog's type list, as a user does, and
    pick the type at index with the arrow keys."""
    for _ in range(12):
        if session.ask("modalfocus") == "fileTypeCombo":
            break
        xdotool(session, "key", "Tab")
    else:
        raise AssertionError("the file dialog's type list never took the focus")
    xdotool(session, "key", "--delay", "100", "Home", *(["Down"] * index))


def save_recording(session, chart, path, type_index=None, saved=None):
    """Save the recording to `path` and wait until it is there; return the
    monotonic time at which the name was confirmed. With type_index, that
    type is chosen in the dialog's list after the name is typed, and the
    file waited for is `saved` (the name with the type's extension)."""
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
    if type_index is not None:
        choose_type(session, type_index)
        path = saved if saved is not None else path
    confirmed = time.monotonic()
    xdotool(session, "key", "Return")
    # The file appears under its name only by the final rename; the
    # temporary file beside it is gone by then.
    wait.until(lambda: path.exists() and not list(folder.glob(".orvane-*.part")), 30,
               f"{path.name} to be saved")
    wait.until(lambda: session.ask("modal") == "-", 10, "the file dialog to close")
    return confirmed
