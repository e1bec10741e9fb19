"""The network view of the real Orvane.exe: the page in a real browser and
hostile clients, as for the native program (harness/network_page.py), and
its entry in the system menu."""

import shutil
import unittest

from harness import probe
from harness.case import SessionCase
from harness.network_page import NetworkPageCases

NETWORK_ENTRY = "ネットワーク表示(&N)..."


@unittest.skipIf(shutil.which("chromium") is None, "needs chromium (apt install chromium)")
class NetworkView(NetworkPageCases, SessionCase):
    audio = True  # START opens the microphone, which must exist

    def test_the_system_menu_has_its_entry(self):
        self.start_view()
        self.wait_first_paint()
        entries = [probe.fields(i) for i in self.session.probe.ask("sysmenu")]
        self.assertIn(["item", "0x0060", NETWORK_ENTRY], entries)


if __name__ == "__main__":
    unittest.main()
