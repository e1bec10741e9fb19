"""What the test modules share: one session per module and waits for the
program's own drawing."""

import re
import unittest

from . import digits, layout, wait
from .session import SCREEN, Session


IDC_LEVEL = 1002
FULL_SCALE = 32767
# The null sink passes the samples through unchanged: measured peaks are
# within two units of volume x 32767 (16382 for 0.5).
TONE_LEVEL_TOLERANCE = 0.02


class SessionCase(unittest.TestCase):
    """Base of a test class whose tests share one Wine session (or the
    session another harness's new_session() makes).

    The session (display, prefix, wineserver, probe, audio) starts once for
    the class; each test starts its own Orvane.exe with the settings it
    needs, and the program is ended after every test.
    """

    audio = False
    session = None
    screen = SCREEN  # the private display's size

    @classmethod
    def new_session(cls):
        """The session the class's tests share, not started yet."""
        return Session(audio=cls.audio, name=cls.__name__, screen=cls.screen)

    @classmethod
    def setUpClass(cls):
        cls.session = cls.new_session()
        try:
            cls.session.start()
        except BaseException:
            cls.session.close()
            raise
        if cls.audio:
            cls.session.play_tone()

    @classmethod
    def tearDownClass(cls):
        if cls.session is not None:
            cls.session.close()

    def tearDown(self):
        self.session.stop_program()

    # ----- helpers ------------------------------------------------------

    def start(self, dwords=None, strings=None, keep_copies=False):
        program = self.session.start_program(dwords, strings, keep_copies=keep_copies)
        self.chart = layout.Chart(*program.client_size)
        return program

    def wait_first_paint(self, timeout=20):
        """The first screenshot on which the frame and the digits are drawn."""
        chart = self.chart

        def painted():
            shot = self.session.shot()
            frame_drawn = (shot.pixel(chart.left - 1, chart.top - 1) == layout.DARK_RED
                           and shot.pixel(chart.right, chart.baseline) == layout.DARK_RED)
            area = digits.DigitArea(shot)
            return (shot, area) if frame_drawn and len(area.runs) == 5 else None

        return wait.until(painted, timeout, "the first paint (chart frame and digits)")

    def start_with_a_clock_reader(self, dwords=None, strings=None):
        """start(), then a ClockReader that knows the first paint's glyphs."""
        self.start(dwords, strings)
        _, area = self.wait_first_paint()
        clock = ClockReader(self.session)
        clock.reader.learn_first_paint(area)
        return clock

    def wait_text(self, control_id, timeout=10):
        return wait.until(lambda: self.session.text(control_id), timeout,
                          f"a text in control {control_id}")

    # ----- the recording: level text and history -------------------------

    def level(self):
        """The number in edit 1002 ("Level N"), or None while it holds no level."""
        match = re.fullmatch(r"Level (\d+)", self.session.text(IDC_LEVEL))
        return int(match.group(1)) if match else None

    def wait_level(self, accept, what, timeout=15):
        """Poll the level until accept(level) holds; return that level."""
        seen = []

        def check():
            seen.append(self.level())
            return seen[-1] is not None and accept(seen[-1])

        try:
            wait.until(check, timeout, what)
        except wait.Timeout as e:
            raise wait.Timeout(f"{e}; edit 1002 read {self.session.text(IDC_LEVEL)!r}") from None
        return seen[-1]

    def wait_tone_level(self, volume, timeout=15):
        """Wait for the level of the tone of play_tone(volume=volume)."""
        expected = volume * FULL_SCALE
        return self.wait_level(lambda n: abs(n - expected) <= TONE_LEVEL_TOLERANCE * expected,
                               f"the level of a sine of amplitude {expected:.0f}", timeout)

    def current_column(self):
        """The history column being filled (the rightmost one drawn), or -1."""
        columns = layout.drawn_columns(self.session.shot(), self.chart)
        return columns[-1] if columns else -1

    # ----- the clock's digits and its keys --------------------------------

    def digit_image(self):
        """The big digits' glyphs on a new screenshot: equal images show the
        same time."""
        return digits.DigitArea(self.session.shot()).glyphs()

    def images_during(self, seconds):
        """Every digit image shown during a stretch of time, each change once."""
        return wait.changes_during(self.digit_image, seconds)

    def images_while_held(self, key, seconds):
        """images_during() with `key` held down, let go however it ends."""
        self.session.key_down(key)
        try:
            return self.images_during(seconds)
        finally:
            self.session.key_up(key)

    def hold_until_the_clock_moves(self, key, zero, what):
        """Hold `key` down until the digits are no longer the image `zero`."""
        self.session.key_down(key)
        try:
            wait.until(lambda: self.digit_image() != zero, 5, what)
        finally:
            self.session.key_up(key)

    def assert_runs_on_then_alt_stops_it(self, ctrl, alt):
        """With the clock just started by `ctrl`, let go: it runs on, and
        holding `alt` stops it for good."""
        self.assertGreaterEqual(len(self.images_during(2.5)), 2,
                                f"the clock stopped when {ctrl} was let go")
        stopped = self.images_while_held(alt, 2.5)
        # One change is allowed for a second that began as Alt went down.
        self.assertLessEqual(len(stopped), 2, f"{alt} did not stop the clock")
        self.assertEqual(len(self.images_during(2.0)), 1, f"the clock moved on after {alt}")

    def wait_program_end(self, timeout=20):
        process = self.session.program.process
        wait.until(lambda: process.poll() is not None, timeout, "Orvane.exe to end")
        return process.returncode


class ClockReader:
    """Reads MM:SS from screenshots once the glyphs are learned."""

    def __init__(self, session):
        self.session = session
        self.reader = digits.DigitReader()

    def text(self):
        return self.reader.read(digits.DigitArea(self.session.shot()))

    def seconds(self):
        text = self.text()
        match = re.fullmatch(r"(\d\d):(\d\d)", text)
        if not match:
            raise AssertionError(f"the digits read {text!r}, not MM:SS")
        return int(match.group(1)) * 60 + int(match.group(2))

    def wait_for(self, predicate, timeout, what):
        """Poll the digits until predicate(text) holds; return the text."""
        seen = []

        def check():
            seen.append(self.text())
            return seen[-1] if predicate(seen[-1]) else None

        try:
            return wait.until(check, timeout, what)
        except wait.Timeout as e:
            raise wait.Timeout(f"{e} (digits read {seen[-1]!r})") from None

    def texts_during(self, seconds):
        """Every text shown during a stretch of time (for checks that nothing moves)."""
        return wait.changes_during(self.text, seconds)
