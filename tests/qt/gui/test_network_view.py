"""The network view of the built native orvane: the page in a real browser
and hostile clients (harness/network_page.py), and the small window's QR
code decoded to the address it shows as text, with the settings file
private once the program made a token."""

import shutil
import stat
import subprocess
import unittest

from gui_case import NativeCase
from harness import wait
from harness.network_page import NetworkPageCases

IDC_MESSAGE_READY1 = 1021


@unittest.skipIf(shutil.which("chromium") is None, "needs chromium (apt install chromium)")
class NetworkView(NetworkPageCases, NativeCase):
    audio = True  # START opens the microphone, which must exist

    def test_the_qr_code_reads_as_the_address_shown(self):
        if shutil.which("zbarimg") is None:
            self.skipTest("needs zbarimg (apt install zbar-tools)")
        # No token yet: the program makes one and keeps it private.
        self.start_view(token=None)
        self.wait_first_paint()
        self.session.choose_in_context_menu(self.chart, "n")
        texts = wait.until(lambda: (t := self.session.ask("toptexts")) != "-" and
                           "http://" in t and t, 10, "the small window's address")
        shown = [t for t in texts.split("\t") if t.startswith("http://")][0]
        self.assertRegex(shown, rf"^http://[^/]+:{self.port}/[0-9a-f]{{32}}$")
        shot = self.session.keep(self.session.shot(), "network-window.png")
        decoded = subprocess.run(["zbarimg", "--quiet", "--raw", str(shot)],
                                 stdout=subprocess.PIPE, timeout=60, check=False).stdout.decode()
        self.assertEqual(decoded.strip(), shown)
        mode = (self.session.config / "VARN2012" / "Orvane.conf").stat().st_mode
        self.assertEqual(stat.S_IMODE(mode) & 0o077, 0, "the settings file holds a token")

        # Its button, at the foot of the window, turns the view off.
        x, y, w, h = (int(v) for v in self.session.ask("speaker").split("\t")[:4])
        self.session.xdotool("mousemove", "--sync", str(x + w // 2), str(y + h - 8 - 15),
                             "click", "1")
        wait.until(lambda: self.session.ask("speaker") == "-", 10, "the small window to close")
        wait.until(lambda: self.fetch("/" + shown.rsplit("/", 1)[1]) == b"", 10,
                   "the server to stop listening")
        settings = (self.session.config / "VARN2012" / "Orvane.conf").read_text(encoding="utf-8")
        self.assertIn("NetworkView=0", settings)

    def show_ready_message(self):
        self.open_message_window()
        self.click_in_message_window(IDC_MESSAGE_READY1)



if __name__ == "__main__":
    unittest.main()
