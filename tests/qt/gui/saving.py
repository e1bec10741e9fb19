"""Saving the recording as a user does: the context menu opened on the
chart, its save entry, and Qt's file dialog typed into."""

import time

from harness import wait


def choose_type(session, index):
    """Tab from the name box to the dialog's type list, as a user does, and
    pick the type at index with the arrow keys."""
    for _ in range(12):
        if session.ask("modalfocus") == "fileTypeCombo":
            break
        session.xdotool("key", "Tab")
    else:
        raise AssertionError("the file dialog's type list never took the focus")
    session.xdotool("key", "--delay", "100", "Home", *(["Down"] * index))


def save_recording(session, chart, path, type_index=None, saved=None):
    """Save the recording to `path` and wait until it is there; return the
    monotonic time at which the name was confirmed. With type_index, that
    type is chosen in the dialog's list after the name is typed, and the
    file waited for is `saved` (the name with the type's extension)."""
    folder = path.parent
    # The context menu's save entries come last but for the choice of
    # input, and the one that can be chosen (the recording's, or the last
    # recording's) is the first above it.
    session.choose_in_context_menu(chart, "Up", "Up", "Return")
    wait.until(lambda: session.ask("modal") != "-", 10, "the file dialog")
    # Its name box has the focus, holding the suggested name.
    session.xdotool("key", "ctrl+a")
    session.xdotool("type", "--delay", "5", str(path))
    if type_index is not None:
        choose_type(session, type_index)
        path = saved if saved is not None else path
    confirmed = time.monotonic()
    session.xdotool("key", "Return")
    # The file appears under its name only by the final rename; the
    # temporary file beside it is gone by then.
    wait.until(lambda: path.exists() and not list(folder.glob(".orvane-*.part")), 30,
               f"{path.name} to be saved")
    wait.until(lambda: session.ask("modal") == "-", 10, "the file dialog to close")
    return confirmed
