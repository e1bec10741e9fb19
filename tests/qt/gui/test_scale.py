"""The native window on scaled screens: Qt's scale factor passed through
unrounded (QT_SCALE_FACTOR 1, 1.5 and 2, and a font DPI of 144, as a
desktop's Xft.dpi of 144 gives), the program's raster drawn at the device
pixel ratio, and the window read back from the X server equal to it."""

import math
import tempfile
import time
import unittest
from pathlib import Path

from gui_case import NativeCase
from harness import raster, wait

IDC_START = 1006
LAYOUT = (642, 352)
DARK_RED = (160, 48, 48)
DOT_RED = (255, 64, 64)
BACKGROUND = (240, 240, 240)
# Drawn with pens and brushes only, in the layout's pixels: the chart and its
# border, the waveform box, the level bar's track and the bare background.
REGIONS = {
    "chart": (19, 181, 523, 333),
    "waveform box": (531, 181, 633, 333),
    "level bar": (20, 162, 522, 177),
    "background under the digits": (5, 5, 15, 15),
}

# The environment of each case and the device pixel ratio it must give.
CASES = [
    ({"QT_SCALE_FACTOR": "1"}, 1.0),
    ({"QT_SCALE_FACTOR": "1.5"}, 1.5),
    ({"QT_SCALE_FACTOR": "2"}, 2.0),
    ({"QT_FONT_DPI": "144"}, 1.5),
]


class NativeScale(NativeCase):
    audio = True  # a recording to start: 440 Hz at volume 0.5
    screen = (1600, 1000)  # room for the window at ratio 2

    def start_scaled(self, env):
        for name, value in env.items():
            self.session.env[name] = value
        try:
            return self.start()
        finally:
            for name in env:
                self.session.env.pop(name, None)

    def wait_on_screen(self, what):
        seen = []

        def same():
            seen.append(self.session.ask("onscreen", timeout=20))
            return seen[-1].startswith("same ")

        try:
            wait.until(same, 20, f"the window on the screen to match the raster after {what}")
        except wait.Timeout:
            path = self.session.keep(self.session.shot(), f"scale-stale-{what}.png")
            self.fail(f"after {what}: {seen[-1]} (screenshot: {path})")
        return seen[-1]

    def test_raster_at_the_device_pixel_ratio_reaches_the_screen(self):
        for env, ratio in CASES:
            name = "-".join(f"{k}={v}" for k, v in env.items())
            with self.subTest(env=name):
                program = self.start_scaled(env)
                # The 642 x 352 of 96 dpi at the ratio, on the X server, as
                # Qt rounds a window's size.
                device = (math.floor(LAYOUT[0] * ratio + 0.5),
                          math.floor(LAYOUT[1] * ratio + 0.5))
                self.assertEqual(tuple(program.client_size), device)
                answer = self.wait_on_screen(f"the first paint with {name}")
                self.assertEqual(answer, f"same {device[0]} {device[1]}")

                with tempfile.TemporaryDirectory() as folder:
                    path = Path(folder) / "drawn.ppm"
                    self.assertEqual(self.session.ask(f"drawn {path}"),
                                     f"saved {device[0]} {device[1]}")
                    width, _, drawn = raster.read_ppm(path)
                    pixel = raster.pixel_reader(width, drawn)
                    d = lambda v: math.floor(v * ratio + 1e-9)  # noqa: E731
                    # The text-free parts equal the test raster's at this scale.
                    raster_width, _, raster_pixels = raster.first_paint(15, device)
                    want = raster.pixel_reader(raster_width, raster_pixels)
                    scaled = {region: tuple(d(v) for v in rect) for region, rect in REGIONS.items()}
                    self.assertEqual(raster.differences(pixel, want, scaled, "drawn"), [])
                    stroke = max(1, int(ratio + 0.5))
                    # The chart's left border: round(ratio) device pixels
                    # ending where the inside begins.
                    row = d(250)
                    self.assertEqual(pixel(d(20) - 1, row), DARK_RED)
                    self.assertEqual(pixel(d(20) - stroke, row), DARK_RED)
                    self.assertEqual(pixel(d(20) - stroke - 1, row), BACKGROUND)
                    # Every minute line of the 15-minute grid the same width.
                    widths = set()
                    for m in range(15):
                        x = d(20 + int(500 / 15 * m))
                        n = 0
                        while any(pixel(x + n, y) == DOT_RED for y in range(d(190), d(200))):
                            n += 1
                        widths.add(n)
                    self.assertEqual(widths, {stroke})

                # The control's geometry is Qt's, in pixels of the layout;
                # the pointer moves in the screen's.
                (x, y, w, h), _, _ = self.session.rect(IDC_START)
                ox, oy = program.origin
                self.session.x.click(ox + int((x + w / 2) * ratio), oy + int((y + h / 2) * ratio))
                wait.until(lambda: self.session.title() == "Orvane V0.02", 10,
                           "the recording to start")
                time.sleep(1.5)
                self.wait_on_screen(f"START with {name}")
                self.session.keep(self.session.shot(), f"scale-{name}.png")
                self.session.stop_program()


if __name__ == "__main__":
    unittest.main()


class SpeakerScale(NativeCase):
    """The speaker's display at the device pixel ratio: rendered at the
    window's size in the screen's pixels, handed over through an image
    shared with the X server."""
    audio = True
    screen = (1600, 1000)
    way = "shared"

    def test_speakers_display_is_drawn_at_the_device_pixel_ratio(self):
        for ratio in (1.5, 2.0):
            with self.subTest(ratio=ratio):
                self.session.env["QT_SCALE_FACTOR"] = str(ratio)
                try:
                    program = self.start(dwords={"SpeakerOpen": 1, "SpeakerLeft": 0,
                                                 "SpeakerTop": 300, "SpeakerWidth": 400,
                                                 "SpeakerHeight": 160})
                finally:
                    self.session.env.pop("QT_SCALE_FACTOR", None)
                size = (math.floor(400 * ratio + 0.5), math.floor(160 * ratio + 0.5))
                wait.until(lambda: (s := self.speaker()) and s[2] == "00:00", 15,
                           "the speaker's first paint")
                self.assert_speaker_on_screen(size, "its first paint")
                (x, y, w, h), _, _ = self.session.rect(IDC_START)
                ox, oy = program.origin
                self.session.x.click(ox + int((x + w / 2) * ratio), oy + int((y + h / 2) * ratio))
                wait.until(lambda: (s := self.speaker()) and s[2] == "00:02", 15,
                           "two seconds on the speaker's display")
                self.assert_speaker_on_screen(size, "two new seconds")
                self.session.keep(self.session.shot(), f"speaker-{self.way}-x{ratio}.png")
                self.session.stop_program()

    def assert_speaker_on_screen(self, size, after):
        answer = self.session.ask("speakeronscreen", timeout=20)
        if answer != f"same {size[0]} {size[1]} {self.way}":
            path = self.session.keep(self.session.shot(), f"speaker-scale-stale-{self.way}.png")
            self.fail(f"the speaker's display after {after}: {answer} (screenshot: {path})")

    def speaker(self):
        answer = self.session.ask("speaker")
        if answer == "-":
            return None
        x, y, w, h, full, _paints, text = answer.split("\t")
        return (int(x), int(y), int(w), int(h)), full == "1", text


class SpeakerScaleWithoutSharedMemory(SpeakerScale):
    """On a server without shared memory, through Qt's backing store."""
    extensions_off = ("MIT-SHM",)
    way = "backing"
