"""The alarm tones of the real program. Wine's Beep plays nothing and
returns at once, so the tones are read from Wine's relay trace of Beep and
Sleep: one 660 Hz, 300 ms beep at the first alarm time; two with a 200 ms
pause at the second.
"""

import re
import time
import unittest

from harness import wait
from harness.case import SessionCase

DEBUG_KEY = r"Software\Wine\Debug"
CALL = re.compile(r"Call KERNEL32\.(Beep|Sleep)\(([0-9a-f]+)(?:,([0-9a-f]+))?\)", re.IGNORECASE)


class AlarmTones(SessionCase):
    audio = True

    def setUp(self):
        self.session.probe.ask("regsz", DEBUG_KEY, "RelayInclude", "kernel32.Beep;kernel32.Sleep")
        self.log = self.session.logs / f"{self.session.name}-orvane.log"
        self.log.unlink(missing_ok=True)
        self.session.env["WINEDEBUG"] = "+relay"

    def tearDown(self):
        self.session.env["WINEDEBUG"] = "-all"
        super().tearDown()
        self.session.probe.ask("regdelkey", DEBUG_KEY)

    def calls(self):
        text = self.log.read_text(errors="replace") if self.log.exists() else ""
        found = []
        for name, first, second in CALL.findall(text):
            if name.lower() == "beep":
                found.append(("Beep", int(first, 16), int(second, 16)))
            else:
                found.append(("Sleep", int(first, 16)))
        return found

    def test_first_alarm_beeps_once_and_second_twice(self):
        self.start(strings={"Ring1Time": "00:02", "Ring2Time": "00:04"})
        self.wait_first_paint()
        self.session.click(1006)
        beep = ("Beep", 660, 300)
        wait.until(lambda: self.calls().count(beep) >= 3, 20, "three beeps by 00:04")
        time.sleep(1.5)  # room for a wrong extra tone to show up
        self.assertEqual(self.calls(), [beep, beep, ("Sleep", 200), beep])

    def test_texts_must_match_the_clock_exactly(self):
        # "0:02" is never the clock's text, which always has two minute
        # digits; the second alarm at 00:03 shows that the trace works.
        self.start(strings={"Ring1Time": "0:02", "Ring2Time": "00:03"})
        self.wait_first_paint()
        self.session.click(1006)
        beep = ("Beep", 660, 300)
        wait.until(lambda: self.calls().count(beep) >= 2, 20, "the second alarm at 00:03")
        time.sleep(1.5)
        self.assertEqual(self.calls(), [beep, ("Sleep", 200), beep])


if __name__ == "__main__":
    unittest.main()
