"""The built native orvane on a private Xvfb display: its size and first
paint, START by a click and by the real left and right Ctrl keys, STOP(Lap)
by Alt, a tone in the null sink reaching the level text, the level bar and
the history, the pace the beeps' stream leaves the sink at, settings from
the INI file, saving the recording through the context menu and the file
dialog, and the ways it ends."""

import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from gui_case import BACKGROUND, NativeCase
from harness import layout, raster, wait
from harness.wavfile import frequency_of, read_wav

import native
import saving

IDOK = 1
IDC_LEVEL = 1002
IDC_START = 1006
IDC_RING1 = 1010
IDC_RING2 = 1011
FULL_SCALE = 32767


class Window(NativeCase):
    audio = False

    def test_client_area_and_controls(self):
        program = self.start()
        self.assertEqual(program.client_size, (642, 352))
        self.wait_first_paint()
        cases = [  # (id, rect in client pixels, visible, enabled), from the template
            (IDOK, (543, 12, 87, 28), True, True),
            (2, (543, 299, 87, 28), False, False),
            (IDC_LEVEL, (530, 145, 83, 21), True, False),
            (IDC_START, (303, 26, 84, 30), True, True),
            (IDC_RING1, (459, 32, 45, 24), True, True),
        ]
        for control, rect, visible, enabled in cases:
            with self.subTest(control=control):
                self.assertEqual(self.session.rect(control), (rect, visible, enabled))
        self.assertEqual(self.wait_text(IDC_RING1), "08:00")
        self.assertEqual(self.session.title(), "Orvane")

    def compare_with_raster(self, max_minutes):
        program = self.start(dwords={"MaxTimeLength": max_minutes})
        shot, _ = self.wait_first_paint()
        width, height, pixels = raster.first_paint(max_minutes)
        self.assertEqual((width, height), program.client_size)
        regions = raster.pen_regions(self.chart)  # no text inside
        regions["background under the digits"] = raster.BACKGROUND_UNDER_THE_DIGITS
        problems = raster.differences(shot.pixel, raster.pixel_reader(width, pixels), regions,
                                      "screen")
        if problems:
            path = self.session.keep(shot, f"raster-mismatch-{max_minutes}.png")
            self.fail("\n".join(problems) + f"\n(screenshot: {path})")
        self.session.keep(shot, f"first-paint-{max_minutes}.png")

    def test_chart_is_the_raster_pixel_for_pixel_fifteen_minutes(self):
        self.compare_with_raster(15)

    def test_chart_is_the_raster_pixel_for_pixel_two_hours(self):
        self.compare_with_raster(120)

    def test_larger_desktop_text_scales_the_window_and_its_drawing(self):
        # A desktop's text scaling of 125 % makes the window 803 x 440, and
        # the chart is drawn at that scale: its border round(1.25) = 1 device
        # pixel, ending where the inside begins, and the window on the
        # screen is the program's raster.
        self.session.x.set_resources("Xft.dpi:\t120\n")
        try:
            program = self.start()
            self.assertEqual(program.client_size, (803, 440))
            wait.until(lambda: self.session.ask("onscreen", timeout=20).startswith("same 803 440"),
                       20, "the window on the screen to match the raster at 125 %")
            shot = self.session.shot()
            row = int(250 * 1.25)
            self.assertEqual(shot.pixel(int(20 * 1.25) - 1, row), layout.DARK_RED)
            self.assertEqual(shot.pixel(int(20 * 1.25) - 2, row), BACKGROUND)
            # Minute 0's dotted line on the inside's first device column,
            # black beside it.
            self.assertIn(shot.pixel(int(20 * 1.25), row), (layout.DOT_RED, layout.BLACK))
            self.assertEqual(shot.pixel(int(21 * 1.25), row), layout.BLACK)
        finally:
            self.session.x.set_resources(None)

    def test_settings_file_changes_grid_and_alarms(self):
        self.start(dwords={"MaxTimeLength": 30}, strings={"Ring1Time": "07:30", "Ring2Time": "09:15"})
        shot, _ = self.wait_first_paint()
        self.assertEqual(layout.check_frame(shot, self.chart, 30), [])
        self.assertNotEqual(layout.check_frame(shot, self.chart, 15), [],
                            "a 30-minute grid also passes as 15 minutes: the check proves nothing")
        wait.until(lambda: self.session.text(IDC_RING1) == "07:30", 10, "Ring1Time in edit 1010")
        self.assertEqual(self.session.text(IDC_RING2), "09:15")

    def test_no_settings_file_gives_the_defaults(self):
        self.start()
        shot, _ = self.wait_first_paint()
        self.assertEqual(layout.check_frame(shot, self.chart, 15), [])
        self.assertEqual(self.wait_text(IDC_RING2), "10:00")


class Keys(NativeCase):
    audio = True  # silence: START opens the microphone, which must exist

    def first_paint_digits(self):
        self.start()
        _, area = self.wait_first_paint()
        return area.glyphs()

    def wait_recording(self):
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, "the recorder to run")

    def test_start_by_click(self):
        zero = self.first_paint_digits()
        self.session.click(IDC_START)
        wait.until(lambda: self.digit_image() != zero, 5, "the clock to start")
        self.wait_recording()

    def test_ctrl_starts_and_alt_stops_on_either_side(self):
        for ctrl, alt in (("Control_L", "Alt_L"), ("Control_R", "Alt_R")):
            with self.subTest(ctrl=ctrl, alt=alt):
                zero = self.first_paint_digits()
                self.hold_until_the_clock_moves(ctrl, zero, f"{ctrl} to start the clock")
                self.wait_recording()
                self.assert_runs_on_then_alt_stops_it(ctrl, alt)

    def test_right_ctrl_works_with_an_edit_focused(self):
        zero = self.first_paint_digits()
        self.session.click(IDC_RING2)  # the edit takes the focus and eats Ctrl's release
        self.hold_until_the_clock_moves("Control_R", zero, "the right Ctrl to start the clock")


class Tone(NativeCase):
    audio = True  # plays 440 Hz at volume 0.5 for the whole class

    def test_tone_shows_in_level_bar_and_history(self):
        self.start(dwords={"MaxTimeLength": 5})
        self.wait_first_paint()
        self.session.click(IDC_START)
        level = self.wait_tone_level(0.5)
        self.assertAlmostEqual(level, 0.5 * FULL_SCALE, delta=0.02 * 0.5 * FULL_SCALE)

        def steady():
            before = self.level()
            shot = self.session.shot()
            return (shot, before) if before is not None and self.level() == before else None

        shot, level = wait.until(steady, 10, "a screenshot between two equal level readings")
        problems = layout.check_level_bar(shot, self.chart, layout.level_bar_width(level, self.chart))
        if problems:
            path = self.session.keep(shot, "level-bar-failed.png")
            self.fail("\n".join(problems) + f"\n(screenshot: {path})")

        first = self.current_column() + 1

        def columns_ready():
            s = self.session.shot()
            columns = layout.drawn_columns(s, self.chart)
            return s if columns and columns[-1] >= first + 2 else None

        shot = wait.until(columns_ready, 15, "two whole history columns of the tone")
        peak = layout.level_height(level)
        # A sine's mean magnitude is 2/pi of its peak.
        mean = layout.level_height(int(level * 2 / 3.141592653589793))
        problems = []
        for column in (first, first + 1):
            problems += layout.check_history_column(shot, self.chart, column, peak,
                                                    range(mean - 1, mean + 2))
        if problems:
            path = self.session.keep(shot, "history-failed.png")
            self.fail("\n".join(problems) + f"\n(screenshot: {path})")
        self.session.keep(shot, "recording.png")


class SinkPace(NativeCase):
    """The microphone here is the null sink's monitor, which comes in pieces
    of the sink's latency: the stream the beeps are kept ready on while the
    clock runs must not ask the sink for less than a block (200 ms), or the
    program and the server read more often for the whole recording."""
    audio = True

    def pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self.session.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=30,
                              check=False).stdout

    def configured_sink_latency(self):
        for line in self.pactl("list", "sinks").splitlines():
            if "configured" in line:
                return int(line.split("configured")[1].split()[0])
        return None

    def test_recording_leaves_the_sink_at_a_blocks_pace(self):
        self.session.stop_tone()  # the tone's own stream would pace the sink too
        self.start()
        self.wait_first_paint()
        self.session.click(IDC_START)
        wait.until(lambda: self.session.title() == "Orvane V0.02", 20, "the recording to start")
        wait.until(lambda: self.pactl("list", "short", "sink-inputs").strip(), 10,
                   "the beeps' stream, kept ready while the clock runs")
        self.assertGreaterEqual(self.configured_sink_latency(), 200000)


class Ending(NativeCase):
    audio = True

    def others_left(self):
        """Processes other than the session's own display and daemon that
        carry the session's tag (the program and anything it started)."""
        mine = {p.pid for p in (self.session.xvfb, self.session.pulse, self.session.tone) if p}
        return [p for p in native._tagged_pids(self.session.tag) if p not in mine]

    def end_and_check(self, how):
        self.start()
        self.wait_first_paint()
        self.session.click(IDC_START)
        wait.until(lambda: self.session.title() == "Orvane V0.02", 10, "the recorder to run")
        how()
        self.assertEqual(self.wait_program_end(), 0)
        wait.until(lambda: not self.others_left(), 10, "every process of the program to end")
        self.assertIsNone(self.session.x_window_or_none(), "a window of the program is still there")

    def test_exit_ends_the_process(self):
        self.end_and_check(lambda: self.session.click(IDOK))

    def test_close_button_ends_the_process(self):
        self.end_and_check(self.session.request_close)

    def test_escape_does_not_close(self):
        self.start()
        self.wait_first_paint()
        self.session.key_down("Escape")
        self.session.key_up("Escape")
        self.session.key_down("Escape")
        self.session.key_up("Escape")
        # Two Esc presses pause and resume the updates; the window stays.
        self.assertEqual(wait.changes_during(lambda: self.session.program.process.poll(), 1.0), [None])
        self.assertEqual(self.session.title(), "Orvane")


class Save(NativeCase):
    """The save entry of the context menu, Qt's file dialog typed into as a
    user would, and the file read back with Python's own wave module."""
    audio = True  # plays 440 Hz at volume 0.5 for the whole class

    @staticmethod
    def empty_folder(name):
        folder = native.work_dir() / name
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
        return folder

    def record_three_seconds_of_the_tone(self):
        """The program started, START clicked and 3 s of the tone heard
        since; when START was clicked (monotonic)."""
        self.start()
        self.wait_first_paint()
        # The recording begins at START, silent until the tone's first block.
        started = time.monotonic()
        self.session.click(IDC_START)
        self.wait_tone_level(0.5)
        heard = time.monotonic()
        wait.until(lambda: time.monotonic() - heard >= 3, 8, "3 s of the tone")
        return started

    def test_a_recorded_tone_is_saved_through_the_context_menu(self):
        folder = self.empty_folder("saves")
        path = folder / "talk.wav"
        started = self.record_three_seconds_of_the_tone()

        confirmed = saving.save_recording(self.session, self.chart, path)

        params, samples = read_wav(path)
        self.assertEqual((params.nchannels, params.sampwidth, params.framerate,
                          params.comptype), (1, 2, 22050, "NONE"))
        self.assertEqual(path.stat().st_size, 44 + 2 * params.nframes)
        # Typing the name takes a moment, and the last 200 ms block may
        # still be with the device.
        self.assertAlmostEqual(len(samples) / 22050, confirmed - started, delta=1.0)
        tail = samples[-22050 * 2:]
        self.assertAlmostEqual(frequency_of(tail, 22050), 440, delta=5)
        self.assertAlmostEqual(max(tail), 0.5 * FULL_SCALE, delta=0.05 * 0.5 * FULL_SCALE)
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["talk.wav"])
        self.assertIsNone(self.session.program.process.poll(), "saving ended the program")

    def test_a_tone_saves_as_flac_and_as_opus_chosen_in_the_list(self):
        folder = self.empty_folder("saves-encoded")
        started = self.record_three_seconds_of_the_tone()

        def decoded(command, path):
            with tempfile.TemporaryDirectory() as scratch:
                back = Path(scratch) / "back.wav"
                subprocess.run([*command, str(path), str(back)] if command[0] == "opusdec"
                               else [*command, "-o", str(back), str(path)],
                               check=True, capture_output=True, timeout=60)
                return read_wav(back)[1]

        # The name typed without an extension, the type chosen in the list
        # (FLAC second, Opus third): the file gets the type's extension.
        # (Names apart: Qt's dialog completes a typed name to a file there.)
        flac = folder / "lossless.flac"
        confirmed = saving.save_recording(self.session, self.chart, folder / "lossless",
                                          type_index=1, saved=flac)
        samples = decoded(["flac", "-d", "-s", "-f"], flac)
        self.assertAlmostEqual(len(samples) / 22050, confirmed - started, delta=1.0)
        self.assertAlmostEqual(frequency_of(samples[-22050 * 2:], 22050), 440, delta=2)
        tags = subprocess.run(["metaflac", "--export-tags-to=-", str(flac)], check=True,
                              capture_output=True, text=True).stdout
        self.assertRegex(tags, r"^TITLE=Orvane \d{4}-\d\d-\d\d \d\d:\d\d\nDATE=")

        opus = folder / "small.opus"
        saving.save_recording(self.session, self.chart, folder / "small", type_index=2, saved=opus)
        info = subprocess.run(["opusinfo", str(opus)], check=True, capture_output=True,
                              text=True).stdout
        self.assertIn("Channels: 1", info)
        self.assertRegex(info, r"TITLE=Orvane \d{4}-\d\d-\d\d \d\d:\d\d")
        samples = decoded(["opusdec", "--quiet", "--rate", "22050"], opus)
        self.assertAlmostEqual(frequency_of(samples[-22050 * 2:], 22050), 440, delta=2)
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["lossless.flac", "small.opus"])
        self.assertIsNone(self.session.program.process.poll(), "saving ended the program")

if __name__ == "__main__":
    unittest.main()
