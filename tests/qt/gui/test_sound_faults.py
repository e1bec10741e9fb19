"""The sound server failing under a recording native orvane, for real,
against the PulseAudio daemon and against PipeWire with its PulseAudio
server: the null sink suspended, the server stopped with SIGSTOP for 3 s,
and the server killed and a new one started on the same socket.

In each case the window keeps answering, the level goes dark while the
sound is lost and lights again for the tone once the server is back, and
the saved recording holds the tone before and after with silence between,
each where the test's own clock puts it. RESET and EXIT, clicked while
the sound is lost, are timed from the click to the window's next answer
and to the process's end; the times are printed, not asserted (a hang
fails the test by its wait's deadline).

PipeWire 0.3.65 keeps a record stream that was open across a suspend of
its sink reading zeros for good, with no error to see: there the test
checks that the recording goes on in silence, aligned with the clock,
and that RESET, EXIT and a new START work.
"""

import time
import unittest

from gui_case import NativeCase
from harness import digits, layout, wait
from harness.wavfile import read_wav

import native
import saving

IDOK = 1
IDC_START = 1006
IDC_RESET = 1008
RATE = 22050
TITLE = "Orvane V0.02"
LOST_TITLE = native.LOST_SOUND_TITLE
# Stretches of the saved recording are judged 100 ms at a time.
WINDOW = RATE // 10
# Below this the recording counts as silent: the null sink's silence is
# exact zeros, and so is the silence the program fills in.
SILENT = 100
# How far the test's clock and the recording may disagree at an edge: the
# first block comes 0.4-2 s after the stream opens, one block is 200 ms,
# and each step of the test takes a moment.
EDGE = 1.0


class Fault:
    """One way for the sound to go: `begin` and `end` act on the session's
    desktop; `hold` is how long the fault lasts at least."""

    def __init__(self, key, name, begin, end, hold):
        self.key = key
        self.name = name
        self.begin = begin
        self.end = end
        self.hold = hold


def _restart(desktop):
    desktop.start_sound_server(default_source="vsink.monitor")
    desktop.play_tone()


def _unsuspend(desktop):
    desktop.suspend_sink(False)
    # The tone's player may have given up on a sleeping sink. One that
    # plays on is kept: replacing it leaves the sink silent from the old
    # player's end to the new one's first sound, a gap the recording then
    # holds faithfully.
    if desktop.tone is None or desktop.tone.poll() is not None:
        desktop.play_tone()


FAULTS = {
    "suspended": Fault("suspended", "the null sink suspended", lambda d: d.suspend_sink(True),
                       _unsuspend, hold=3.0),
    "stopped": Fault("stopped", "the server stopped for 3 s", lambda d: d.pause_sound_server(True),
                     lambda d: d.pause_sound_server(False), hold=3.0),
    "killed": Fault("killed", "the server killed and a new one started", lambda d: d.kill_sound_server(),
                    _restart, hold=2.0),
}


def windows_of(samples):
    """The peak of each 100 ms of the recording."""
    return [max(abs(s) for s in samples[i:i + WINDOW])
            for i in range(0, len(samples) - WINDOW + 1, WINDOW)]


class SoundFaults:
    """The cases, for a NativeCase whose class names its sound server."""
    audio = True  # plays 440 Hz at volume 0.5 for the whole class
    # The server keeps on reading silence after a suspend (see above).
    silent_after_suspend = False

    def setUp(self):
        super().setUp()
        self.desktop = self.session.desktop
        self.fault = None

    def tearDown(self):
        # Whatever the test did to the server, the next one finds it well.
        try:
            if self.fault is not None:
                self.fault.end(self.desktop)
        finally:
            super().tearDown()

    # ----- helpers ------------------------------------------------------

    def wait_tone(self, what, timeout=20):
        """The level of the playing tone, read twice the same: the figure
        this server gives for it."""
        last = {"level": None}

        def steady():
            level, previous = self.level(), last["level"]
            last["level"] = level
            steady = level and previous and abs(level - previous) <= 0.02 * previous
            return level if steady and level > 1000 else None
        return wait.until(steady, timeout, what, interval=0.2)

    def wait_dark(self):
        """The level text at 0 and the bar's track black."""
        self.wait_level(lambda n: n == 0, "the level to read 0", timeout=5)

        def dark():
            shot = self.session.shot()
            return not layout.check_empty_level_bar(shot, self.chart) or None
        try:
            wait.until(dark, 5, "the level bar to go dark")
        except wait.Timeout:
            shot = self.session.shot()
            path = self.session.keep(shot, f"{self.id()}-bar-not-dark.png")
            self.fail("\n".join(layout.check_empty_level_bar(shot, self.chart)) +
                      f"\n(screenshot: {path})")

    def begin_fault(self, fault):
        self.fault = fault
        fault.begin(self.desktop)
        return time.monotonic()

    def end_fault(self):
        self.fault.end(self.desktop)
        self.fault = None
        return time.monotonic()

    def timed_click(self, control_id, until, what):
        """Click (None: nothing), then the seconds until `until()` holds."""
        clicked = time.monotonic()
        if control_id is not None:
            self.session.click(control_id)
        wait.until(until, 10, what, interval=0.005)
        return time.monotonic() - clicked

    def start_recording(self):
        """Start the program and the clock; the tone's level and the
        monotonic time of the click."""
        self.start(dwords={"MaxTimeLength": 5})
        _, self.zero = self.wait_first_paint()
        clicked = time.monotonic()
        self.session.click(IDC_START)
        first = wait.until(lambda: self.level() and time.monotonic(), 10, "the first block")
        peak = self.wait_tone("the tone's level after START")
        # A recording begins at START, silent until the stream's first
        # sound: that of the block the level showed first, which holds the
        # 200 ms before it.
        self.first_sound = first - 0.2 - clicked
        return peak, clicked

    def shows_zero(self):
        return digits.DigitArea(self.session.shot()).glyphs() == self.zero.glyphs()

    # ----- the cases ----------------------------------------------------

    def check_recording_survives(self, fault):
        silent_for_good = self.silent_after_suspend and fault is FAULTS["suspended"]
        peak, started = self.start_recording()
        wait.until(lambda: time.monotonic() - started >= 4, 8, "4 s of recording")

        lost_at = self.begin_fault(fault)
        if not silent_for_good:
            wait.until(lambda: self.session.title() == LOST_TITLE, 5, f"the title {LOST_TITLE!r}")
            print(f"{fault.name}: loss shown {time.monotonic() - lost_at:.2f} s after it began")
        self.wait_dark()
        answers = []
        while time.monotonic() - lost_at < fault.hold:
            asked = time.monotonic()
            self.session.title()
            answers.append(time.monotonic() - asked)
        print(f"{fault.name}: the window answered {len(answers)} times during the loss, "
              f"slowest in {max(answers) * 1000:.1f} ms")
        self.assertEqual(self.session.ask("modal"), "-", "a box opened over the window")

        back_at = self.end_fault()
        if silent_for_good:
            # The old stream reads zeros from now on, without an error.
            wait.until(lambda: time.monotonic() - back_at >= 2, 5, "2 s more of recording")
            self.assertEqual(self.level(), 0)
            self.assertEqual(self.session.title(), TITLE)
        else:
            # A server may reopen the sink at another rate after a fault, and
            # resampling moves a tone's peak by several per cent.
            self.assertAlmostEqual(self.wait_tone("the tone's level after the server is back"),
                                   peak, delta=0.12 * peak)
            wait.until(lambda: self.session.title() == TITLE, 5, "the title to come back")
            print(f"{fault.name}: sound back {time.monotonic() - back_at:.2f} s after the server")
            wait.until(lambda: time.monotonic() - back_at >= 5, 8, "5 s more of recording")

        folder = native.work_dir() / "saves-through-faults" / type(self).__name__
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / f"{fault.key}.wav"
        path.unlink(missing_ok=True)
        confirmed = saving.save_recording(self.session, self.chart, path)
        _, samples = read_wav(path)
        self.check_offsets(windows_of(samples), peak, lost_at - started,
                           None if silent_for_good else back_at - started, confirmed - started)

    def check_offsets(self, peaks, level, lost, back, saved):
        """The recording, 100 ms at a time: the tone until the loss, silence
        from it until the server was back, the tone again after, and as
        long as the clock ran. `level` is what the level text read for the
        tone; the tone's peak is taken from the recording itself."""
        def seconds(index):
            return index / 10

        sounding = sorted(p for p in peaks if p >= SILENT)
        self.assertTrue(sounding, "no sound in the recording")
        peak = sounding[len(sounding) // 2]

        def is_tone(p):
            return abs(p - peak) <= 0.05 * peak

        def steady_tone(stretch):
            # No gap at all, and the tone's own peak nearly everywhere: a
            # change of the test's tone player may click once.
            return (stretch and all(p >= 0.8 * peak for p in stretch)
                    and sum(map(is_tone, stretch)) >= 0.9 * len(stretch))

        print(f"the tone's level read {level}, its peak in the recording {peak}; "
              "recording, 100 ms a character (T tone, . silence, ? other): " +
              "".join("T" if is_tone(p) else "." if p < SILENT else "?" for p in peaks))
        self.assertAlmostEqual(len(peaks) / 10, saved, delta=EDGE,
                               msg="the recording is not as long as the clock ran")
        sound = next(i for i, p in enumerate(peaks) if p >= SILENT)
        self.assertAlmostEqual(seconds(sound), self.first_sound, delta=EDGE,
                               msg="the sound does not begin where the level first showed it")
        first_silent = next((i for i in range(sound, len(peaks)) if peaks[i] < SILENT), None)
        self.assertIsNotNone(first_silent, "no silence in the recording")
        self.assertAlmostEqual(seconds(first_silent), lost, delta=EDGE,
                               msg="the silence does not begin where the sound was lost")
        # One window either side of an edge may hold both, or a glitch.
        before = peaks[sound + 1:first_silent - 1]
        self.assertTrue(steady_tone(before), f"the tone before the loss is broken: {before}")
        if back is None:
            self.assertTrue(all(p < SILENT for p in peaks[first_silent:]),
                            "sound after the loss where the server gives only zeros")
            return
        tone_again = next((i for i in range(first_silent, len(peaks)) if is_tone(peaks[i])), None)
        self.assertIsNotNone(tone_again, "the tone never comes back in the recording")
        # The gap ends once the server is back, give or take the
        # first block's delay of a new stream and one reopening attempt.
        self.assertGreaterEqual(seconds(tone_again), back - EDGE)
        self.assertLessEqual(seconds(tone_again), back + 4.0)
        gap = peaks[first_silent:tone_again]
        self.assertTrue(all(p < SILENT for p in gap[:-1]),
                        f"sound inside the gap of silence: {gap}")
        after = peaks[tone_again + 1:-3]
        self.assertTrue(steady_tone(after), f"the tone after the loss is broken: {after}")
        print(f"recording {len(peaks) / 10:.1f} s for {saved:.1f} s on the clock: "
              f"tone to {seconds(first_silent):.1f} s (lost at {lost:.1f} s), "
              f"again from {seconds(tone_again):.1f} s (server back at {back:.1f} s)")

    def check_reset_and_exit_stay_prompt(self, fault):
        silent_for_good = self.silent_after_suspend and fault is FAULTS["suspended"]
        self.start_recording()

        self.begin_fault(fault)
        lost = (lambda: self.level() == 0) if silent_for_good else \
            (lambda: self.session.title() == LOST_TITLE)
        wait.until(lost, 5, "the loss")
        answered = self.timed_click(IDC_RESET, lambda: self.session.title(), "the window to answer")
        shown = answered + self.timed_click(None, self.shows_zero, "RESET to show 00:00")
        print(f"{fault.name}: RESET during the loss: the window answered after "
              f"{answered * 1000:.0f} ms, 00:00 on the screen after {shown * 1000:.0f} ms")
        self.assertEqual(self.session.title(), TITLE, "the loss is still in the title after RESET")
        self.end_fault()

        # A new START records again.
        self.session.click(IDC_START)
        self.wait_tone("the tone's level after a new START")

        self.begin_fault(fault)
        wait.until(lost, 5, "the loss")
        process = self.session.program.process
        gone = self.timed_click(IDOK, lambda: self.session.x_window_or_none() is None,
                                "EXIT to close the window")
        ended = gone + self.timed_click(None, lambda: process.poll() is not None,
                                        "EXIT to end the program")
        print(f"{fault.name}: EXIT during the loss: the window gone after {gone * 1000:.0f} ms, "
              f"the process ended after {ended * 1000:.0f} ms")
        self.assertEqual(process.returncode, 0)

    def test_window_and_start_with_the_server_stopped(self):
        """Nothing but START waits for the sound server, and START gives
        up within a second and says so in its box, as for no device."""
        self.begin_fault(FAULTS["stopped"])
        launched = time.monotonic()
        self.start(dwords={"MaxTimeLength": 5})
        _, self.zero = self.wait_first_paint()
        print(f"the window painted {time.monotonic() - launched:.2f} s after the launch, "
              f"with the server stopped")
        box = self.timed_click(IDC_START, lambda: self.session.ask("modal") == "ERROR",
                               'the capture failure box "ERROR"')
        print(f"START with the server stopped: its box after {box * 1000:.0f} ms")
        # The box has the focus; Enter is its OK.
        self.session.xdotool("key", "Return")
        wait.until(lambda: self.session.ask("modal") == "-", 10, "the box to close")
        self.session.click(IDC_RESET)
        wait.until(self.shows_zero, 10, "RESET to show 00:00")

        self.end_fault()
        self.session.click(IDC_START)
        self.wait_tone("the tone's level after START with the server back")

    def test_recording_survives_a_suspended_sink(self):
        self.check_recording_survives(FAULTS["suspended"])

    def test_recording_survives_a_stopped_server(self):
        self.check_recording_survives(FAULTS["stopped"])

    def test_recording_survives_a_killed_server(self):
        self.check_recording_survives(FAULTS["killed"])

    def test_reset_and_exit_stay_prompt_with_a_suspended_sink(self):
        self.check_reset_and_exit_stay_prompt(FAULTS["suspended"])

    def test_reset_and_exit_stay_prompt_with_a_stopped_server(self):
        self.check_reset_and_exit_stay_prompt(FAULTS["stopped"])

    def test_reset_and_exit_stay_prompt_with_a_killed_server(self):
        self.check_reset_and_exit_stay_prompt(FAULTS["killed"])


class PulseAudioFaults(SoundFaults, NativeCase):
    sound_kind = "pulseaudio"


class PipeWireFaults(SoundFaults, NativeCase):
    sound_kind = "pipewire"
    silent_after_suspend = True


if __name__ == "__main__":
    unittest.main()
