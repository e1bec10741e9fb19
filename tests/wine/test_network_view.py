"""The network view of the real Orvane.exe: the page in a real browser and
hostile clients, as for the native program (harness/network_page.py), and
its entry in the system menu."""

import shutil
import subprocess
import unittest

from harness import probe, wait
from harness.case import SessionCase
from harness.network_page import TOKEN, NetworkPageCases

NETWORK_ENTRY = "ネットワーク表示(&N)..."
NETWORK_TITLE = "Orvane — ネットワーク表示"
IDM_NETWORKVIEW = 0x0060
IDM_SPEAKERMESSAGE = 0x0070
IDC_MESSAGE_READY1 = 1021
MESSAGE_TITLE = "講演者へのメッセージ"
WM_COMMAND = 0x0111


@unittest.skipIf(shutil.which("chromium") is None, "needs chromium (apt install chromium)")
class NetworkView(NetworkPageCases, SessionCase):
    audio = True  # START opens the microphone, which must exist

    def show_ready_message(self):
        """The chair's message window from the system menu, and its first
        ready message pressed."""
        self.session.syscommand(IDM_SPEAKERMESSAGE)
        small = wait.until(lambda: self.session.visible_window(MESSAGE_TITLE), 10,
                           "the message's small window")
        self.session.probe.ask("post", small, WM_COMMAND, IDC_MESSAGE_READY1)

    def test_the_system_menu_has_its_entry(self):
        self.start_view()
        self.wait_first_paint()
        entries = [probe.fields(i) for i in self.session.probe.ask("sysmenu")]
        self.assertIn(["item", "0x0060", NETWORK_ENTRY], entries)

    @unittest.skipIf(shutil.which("zbarimg") is None, "needs zbarimg (apt install zbar-tools)")
    def test_the_small_windows_qr_code_reads_as_the_pages_address(self):
        self.start_view()
        self.wait_first_paint()
        self.session.syscommand(IDM_NETWORKVIEW)
        self.session.x_window_named(NETWORK_TITLE)

        def decoded():
            shot = self.session.keep(self.session.shot(), "network-window.png")
            return subprocess.run(["zbarimg", "--quiet", "--raw", str(shot)],
                                  stdout=subprocess.PIPE, timeout=60,
                                  check=False).stdout.decode().strip()
        text = wait.until(decoded, 20, "a QR code on the screen")
        self.assertRegex(text, rf"^http://[^/]+:{self.port}/{TOKEN}$")
        self.assertNotIn("127.0.0.1", text, "the address offered is not loopback")


if __name__ == "__main__":
    unittest.main()
