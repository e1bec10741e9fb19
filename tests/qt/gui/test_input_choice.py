"""The choice of input in the native program, for real, on a private
PulseAudio daemon: two null sinks' monitors are two microphones, each fed
a tone of its own loudness (the default's at half scale, the second's at a
quarter), so the level and the saved recording tell which one recorded.

- Chosen from the right-click menu before START, the second is recorded,
  and the choice is in the settings file.
- Chosen during a recording, the recording moves to it with no lost-sound
  title and no silence in the saved file.
- With the default chosen, ten `pactl set-default-source` changes during a
  recording are each followed (the level shows the new tone) with no
  lost-sound title.
- The chosen input's sink unloaded during a recording: the default stands
  in with the title's notice; loaded again, the recording moves back.
"""

import re
import subprocess
import time

from gui_case import NativeCase
from harness import wait
from harness.wavfile import read_wav

import native
import saving

IDC_START = 1006
IDC_RESET = 1008
TITLE = "Orvane V0.02"
LOST_TITLE = native.LOST_SOUND_TITLE
STAND_IN_TITLE = TITLE + " — 選んだ録音デバイスがないため既定のデバイスで録音中"
MENU = "録音デバイス(&I)"
DEFAULT_ENTRY = "既定のデバイス"
SECOND = "second"
SECOND_ENTRY = "Monitor of Second"
RATE = 22050
WINDOW = RATE // 10
SILENT = 100
# The two tones' peaks as recorded: sox's sine at volume v peaks at about
# v x 32767 through a null sink.
LOUD = 16382
SOFT = 8191




class InputChoice(NativeCase):
    audio = True  # the loud tone into vsink, whose monitor is the default
    # How the server's mono mix scales the stereo tones: PulseAudio averages
    # the channels, PipeWire sums them at -3 dB.
    gain = 1.0

    def level_is(self, level, peak):
        peak *= self.gain
        return level is not None and abs(level - peak) <= 0.1 * peak

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.second_tone = None
        cls.module = None
        cls.load_second()

    @classmethod
    def tearDownClass(cls):
        cls.stop_second_tone()
        super().tearDownClass()

    @classmethod
    def pactl(cls, *args):
        return subprocess.run(["pactl", *args], env=cls.session.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=30, check=True).stdout.decode()

    @classmethod
    def stop_second_tone(cls):
        if cls.second_tone is not None:
            cls.second_tone.kill()
            cls.second_tone.wait()
            cls.second_tone = None

    @classmethod
    def load_second(cls):
        cls.module = cls.pactl("load-module", "module-null-sink", f"sink_name={SECOND}",
                               "sink_properties=device.description=Second").strip()
        cls.stop_second_tone()
        tone = cls.session.runtime / "second-tone.wav"
        if not tone.exists():
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", str(tone), "synth", "300",
                            "sine", "660", "vol", "0.25"], env=cls.session.env, check=True,
                           timeout=120)
        cls.second_tone = subprocess.Popen(["paplay", "-d", SECOND, str(tone)],
                                           env=cls.session.env, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)

    def setUp(self):
        super().setUp()
        self.pactl("set-default-source", "vsink.monitor")

    def tearDown(self):
        try:
            if SECOND not in self.pactl("list", "short", "sinks"):
                type(self).load_second()
        finally:
            super().tearDown()

    # ----- helpers ------------------------------------------------------

    def submenu(self):
        """The input submenu's entries, as the last opening left them."""
        entries = self.session.ask("menu").split("\t")[0::2]
        return self.session.ask(f"submenu {entries.index(MENU)}").split("\t")[0::2]

    def open_submenu(self):
        """Right click, then the submenu by its key; its entries."""
        ox, oy = self.session.program.origin
        self.session.xdotool("mousemove", "--sync", str(ox + self.chart.left + 20),
                             str(oy + self.chart.top + 20), "click", "3")
        wait.until(lambda: self.session.ask("popup") != "-", 10, "the context menu")
        self.session.xdotool("key", "i")
        return wait.until(lambda: (a := self.session.ask("popup")) != "-" and
                          DEFAULT_ENTRY in a and a.split("\t")[0::2], 10, "the input submenu")

    def checked_as_shown(self):
        """The entries checked in the submenu as it opens, and it closed."""
        self.open_submenu()
        checked = self.session.ask("checked").split("\t")
        self.session.xdotool("key", "Escape", "Escape")
        wait.until(lambda: self.session.ask("popup") == "-", 10, "the menu to close")
        return checked

    def choose(self, entry):
        """The entry of the submenu by arrow keys."""
        entries = self.open_submenu()
        self.assertIn(entry, entries)
        # The submenu opens with its first entry active.
        for _ in range(entries.index(entry)):
            self.session.xdotool("key", "Down")
        self.session.xdotool("key", "Return")
        wait.until(lambda: self.session.ask("popup") == "-", 10, "the menu to close")
        wait.until(lambda: entry in self.session.ask("checked").split("\t"), 10,
                   f"{entry!r} checked")

    def wait_level(self, peak, what, timeout=10, watch_title=True):
        """Until the level shows the tone of that peak; the lost-sound
        title must not show meanwhile."""
        def shown():
            if watch_title:
                self.assertNotEqual(self.session.title(), LOST_TITLE, f"sound lost: {what}")
            return self.level_is(self.level(), peak) or None
        return wait.until(shown, timeout, what, interval=0.05)

    def stored_input(self):
        conf = self.session.config / "VARN2012" / "Orvane.conf"
        match = re.search(r"^InputDevice=(.*)$", conf.read_text(encoding="utf-8"), re.M)
        return match.group(1).strip('"') if match else None

    def saved_peaks(self, name):
        folder = native.work_dir() / "saves-input-choice"
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / f"{name}.wav"
        path.unlink(missing_ok=True)
        saving.save_recording(self.session, self.chart, path)
        _, samples = read_wav(path)
        return [max(abs(s) for s in samples[i:i + WINDOW])
                for i in range(0, len(samples) - WINDOW + 1, WINDOW)]

    def pattern(self, peaks):
        return "".join("L" if self.level_is(p, LOUD) else "S" if self.level_is(p, SOFT)
                       else "." if p < SILENT else "?" for p in peaks)

    # ----- the cases ----------------------------------------------------

    def test_chosen_before_start_records_it_and_is_stored(self):
        self.start(dwords={"MaxTimeLength": 5})
        self.wait_first_paint()
        self.choose(SECOND_ENTRY)
        self.assertEqual(self.stored_input(), f"{SECOND}.monitor")
        self.session.click(IDC_START)
        self.wait_level(SOFT, "the second input's tone after START")
        self.assertEqual(self.session.title(), TITLE)

    def test_chosen_during_a_recording_moves_without_a_gap(self):
        self.start(dwords={"MaxTimeLength": 5})
        self.wait_first_paint()
        self.session.click(IDC_START)
        self.wait_level(LOUD, "the default's tone")
        time.sleep(2)
        moved = time.monotonic()
        self.choose(SECOND_ENTRY)
        self.wait_level(SOFT, "the second input's tone")
        print(f"moved to the second input: its tone shown {time.monotonic() - moved:.2f} s "
              "after the choice")
        time.sleep(2)
        peaks = self.saved_peaks("chosen-during")
        shape = self.pattern(peaks)
        print("recording, 100 ms a character (L loud, S soft, . silence): " + shape)
        start = shape.index("L")
        self.assertNotIn(".", shape[start:].rstrip("."), "silence after the recording began")
        self.assertRegex(shape[start:], r"^L+.?S+")

    def test_ten_changes_of_the_default_are_followed(self):
        self.start(dwords={"MaxTimeLength": 5})
        self.wait_first_paint()
        self.session.click(IDC_START)
        self.wait_level(LOUD, "the default's tone")
        took = []
        for n in range(10):
            source, peak = (f"{SECOND}.monitor", SOFT) if n % 2 == 0 else ("vsink.monitor", LOUD)
            changed = time.monotonic()
            self.pactl("set-default-source", source)
            self.wait_level(peak, f"change {n + 1} to {source}")
            took.append(time.monotonic() - changed)
        print("each change of the default followed after " +
              ", ".join(f"{t:.2f}" for t in took) + " s")
        peaks = self.saved_peaks("default-changes")
        shape = self.pattern(peaks)
        print("recording: " + shape)
        start = shape.index("L")
        self.assertNotIn(".", shape[start:].rstrip("."), "silence after the recording began")

    def test_the_chosen_inputs_sink_unloaded_and_loaded_again(self):
        self.start(dwords={"MaxTimeLength": 5}, strings={"InputDevice": f"{SECOND}.monitor"})
        self.wait_first_paint()
        # Chosen in an earlier run, and seen in the menu in this one.
        self.assertEqual(self.checked_as_shown(), [SECOND_ENTRY])
        self.session.click(IDC_START)
        self.wait_level(SOFT, "the chosen input's tone")
        # Its player first: the server would move it to the other sink.
        type(self).stop_second_tone()
        self.pactl("unload-module", self.module)
        wait.until(lambda: self.session.title() == STAND_IN_TITLE, 10, "the stand-in notice")
        self.wait_level(LOUD, "the default standing in", watch_title=False)
        # The chosen entry stays, checked, while the default stands in.
        self.assertEqual(self.checked_as_shown(), [SECOND_ENTRY])
        type(self).load_second()
        self.wait_level(SOFT, "the chosen input again", watch_title=False)
        wait.until(lambda: self.session.title() == TITLE, 10, "the title without a notice")
        peaks = self.saved_peaks("unloaded-and-loaded")
        shape = self.pattern(peaks)
        print("recording: " + shape)
        # The chosen input, the silence of its loss (under 100 ms, too short
        # to show here, where the server reports the loss at once, as
        # PipeWire does), the default, and the chosen input again with no
        # gap from the default to it.
        self.assertRegex(shape, r"^\.*S+\.*L+.?S+$")


class InputChoicePipeWire(InputChoice):
    """The same on PipeWire with its PulseAudio server."""
    sound_kind = "pipewire"
    gain = 2 ** 0.5
