"""The speaker's digits flashing at the second alarm, as screenshots show
them, for the native and the Wine tests alike."""

import time

from .speaker import RED
# The flash: from the second alarm, ten seconds.
FLASH_SECONDS = 10


def colours(shot, rect):
    x, y, w, h = rect
    return {shot.screen_pixel(px, py) for py in range(y, y + h, 2) for px in range(x, x + w, 2)}


def lit_and_dark(take_shot, rect, started, second_alarm):
    """Screenshots taken through the flash's ten seconds, from `started`
    (the START click, monotonic) with the second alarm `second_alarm`
    seconds after it: the first with red digits in rect and the first after
    it with one colour alone there (the background, the digits dark);
    either is None when none came."""
    lit, dark = None, None
    end = started + second_alarm + FLASH_SECONDS
    while time.monotonic() < end and (lit is None or dark is None):
        shot = take_shot()
        seen = colours(shot, rect)
        if time.monotonic() - started > second_alarm:
            if RED in seen and lit is None:
                lit = shot
            if len(seen) == 1 and RED not in seen and lit is not None:
                dark = shot
        time.sleep(0.05)
    return lit, dark


def wait_past_the_flash(started, second_alarm):
    """Until half a second after the flash's last second."""
    while time.monotonic() - started < second_alarm + FLASH_SECONDS + 1.5:
        time.sleep(0.1)
