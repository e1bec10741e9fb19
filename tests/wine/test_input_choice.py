"""The choice of input under Wine: the Wine session's sound server has two
null sinks, each fed a tone of its own loudness, and Wine offers their
monitors as wave-in devices. Both are entries of the system menu's input
submenu after 既定のデバイス; choosing the second records its tone, and
the choice is checked.
"""

import subprocess
import unittest

from harness import probe, wait
from harness.case import SessionCase

IDC_START = 1006
IDC_RESET = 1008
IDM_INPUT_FIRST = 0x1000
IDM_STEP = 0x10
DEFAULT_ENTRY = "既定のデバイス"
TITLE = "Orvane V0.02"
# sox's sine at volume v peaks at about v x 32767 through a null sink.
LOUD = 16382
SOFT = 8191


class InputChoice(SessionCase):
    audio = True  # the loud tone into vsink, whose monitor is the default

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        env = cls.session.env
        subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=second",
                        "sink_properties=device.description=Second"], env=env, check=True,
                       stdout=subprocess.DEVNULL, timeout=30)
        tone = cls.session.runtime / "second-tone.wav"
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", str(tone), "synth", "300", "sine",
                        "660", "vol", "0.25"], env=env, check=True, timeout=120)
        cls.second_tone = subprocess.Popen(["paplay", "-d", "second", str(tone)], env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        cls.second_tone.kill()
        cls.second_tone.wait()
        super().tearDownClass()

    def entries(self):
        """The input submenu as it opens: (id, text, checked) for each entry."""
        lines = self.session.probe.ask("submenus")
        return [(int(f[1], 16), f[2], f[3] == "1") for f in map(probe.fields, lines)]

    def wait_level(self, peak, what, timeout=15):
        def shown():
            level = self.level()
            return level if level is not None and abs(level - peak) <= 0.1 * peak else None
        return wait.until(shown, timeout, what, interval=0.1)

    def test_two_sources_are_two_entries_and_the_second_records(self):
        self.start(dwords={"MaxTimeLength": 5})
        self.wait_first_paint()
        seen = []

        def listed():
            seen[:] = self.entries()
            return len(seen) >= 3 and list(seen)
        try:
            entries = wait.until(listed, 10, "the inputs in the submenu")
        except wait.Timeout:
            self.fail(f"the input submenu holds {seen}; the prefix's wave-in devices: "
                      f"{self.session.probe.ask('waveins')}")
        print("the input submenu: " + "; ".join(f"{hex(i)} {t}{' (checked)' if c else ''}"
                                                 for i, t, c in entries))
        self.assertEqual(entries[0], (IDM_INPUT_FIRST, DEFAULT_ENTRY, True))
        texts = [t for _, t, _ in entries]
        second = next((n for n, t in enumerate(texts) if "Second" in t), None)
        self.assertIsNotNone(second, f"no entry for the second sink's monitor: {texts}")
        self.assertTrue(any("Null" in t or "vsink" in t for t in texts[1:]),
                        f"no entry for the first sink's monitor: {texts}")

        self.session.syscommand(entries[second][0])
        checked = [t for _, t, c in self.entries() if c]
        self.assertEqual(checked, [texts[second]])
        self.session.click(IDC_START)
        self.wait_level(SOFT, "the second input's tone")
        self.assertEqual(self.session.title(), TITLE)
        self.session.click(IDC_RESET)


if __name__ == "__main__":
    unittest.main()
