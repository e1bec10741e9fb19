"""The speaker's display as the native and the Wine tests both see it: its
title, its digits' colours, and the stored values that place it."""

SPEAKER_TITLE = "Orvane — 講演者用表示"
# The digits before the first alarm time, from it, and from the second.
GREEN = (30, 120, 0)
AMBER = (230, 140, 0)
RED = (210, 0, 0)
# A client area below the main window, so that the main window's digits
# stay readable while the speaker's are checked.
PLACE = (0, 600, 400, 160)


def placed_at(rect, **more):
    """The stored values that put the speaker's display's client area at
    `rect` (x, y, width, height), with `more` stored numbers."""
    x, y, w, h = rect
    return {"SpeakerLeft": x, "SpeakerTop": y, "SpeakerWidth": w, "SpeakerHeight": h, **more}
