"""The Debian package from tools/package.sh: what it holds, what it
depends on, and the program started from the unpacked package."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

import native
from harness import layout, wait
from gui_case import NativeCase

EXPECTED_FILES = {
    "./usr/bin/orvane",
    "./usr/share/applications/orvane.desktop",
    "./usr/share/icons/hicolor/32x32/apps/orvane.png",
}
# What the program opens at run time: Qt's widgets (with its X platform
# plugin in libqt6gui6), FreeType, the PulseAudio client, and its fonts.
EXPECTED_DEPENDS = ["libqt6widgets6", "libqt6gui6", "libfreetype6", "libpulse0",
                    "fonts-ipafont-gothic", "fonts-liberation2"]


def deb_path():
    configured = os.environ.get("ORVANE_DEB")
    if configured:
        return Path(configured)
    found = sorted((native.REPO / "build" / "native" / "package").glob("orvane_*.deb"))
    return found[-1] if found else None


class Package(NativeCase):
    audio = False

    @classmethod
    def setUpClass(cls):
        cls.deb = deb_path()
        if cls.deb is None or not cls.deb.is_file():
            raise AssertionError(f"no package at {cls.deb}: run tools/package.sh first")
        cls.unpacked = Path(tempfile.mkdtemp(prefix="orvane-deb-"))
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.unpacked)], check=True, timeout=60)
        os.environ["ORVANE_NATIVE"] = str(cls.unpacked / "usr" / "bin" / "orvane")
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.unpacked, ignore_errors=True)

    def field(self, name):
        result = subprocess.run(["dpkg-deb", "--field", str(self.deb), name], check=True,
                                stdout=subprocess.PIPE, timeout=60)
        return result.stdout.decode().strip()

    def test_holds_the_program_its_desktop_entry_and_icon(self):
        listing = subprocess.run(["dpkg-deb", "--contents", str(self.deb)], check=True,
                                 stdout=subprocess.PIPE, timeout=60).stdout.decode()
        files = {line.split()[-1] for line in listing.splitlines() if not line.endswith("/")}
        self.assertEqual(files, EXPECTED_FILES)
        program = self.unpacked / "usr" / "bin" / "orvane"
        self.assertTrue(os.access(program, os.X_OK))
        self.assertEqual(self.field("Package"), "orvane")

    def test_depends_on_what_it_needs_at_run_time(self):
        depends = [d.strip().split()[0] for d in self.field("Depends").split(",")]
        for package in EXPECTED_DEPENDS:
            self.assertIn(package, depends)

    def test_desktop_entry_starts_orvane_with_its_icon(self):
        entry = (self.unpacked / "usr/share/applications/orvane.desktop").read_text()
        lines = set(entry.splitlines())
        for line in ("[Desktop Entry]", "Type=Application", "Name=Orvane", "Exec=orvane",
                     "Icon=orvane"):
            self.assertIn(line, lines)
        if shutil.which("desktop-file-validate"):
            subprocess.run(["desktop-file-validate",
                            str(self.unpacked / "usr/share/applications/orvane.desktop")],
                           check=True, timeout=60)

    def test_icon_is_a_32_pixel_png(self):
        data = (self.unpacked / "usr/share/icons/hicolor/32x32/apps/orvane.png").read_bytes()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", data[16:24])
        self.assertEqual((width, height), (32, 32))

    def test_unpacked_program_starts_paints_and_exits(self):
        program = self.start()
        self.assertEqual(program.client_size, (642, 352))
        shot, _ = self.wait_first_paint()
        self.assertEqual(layout.check_frame(shot, self.chart, 15), [])
        self.session.click(1)
        self.assertEqual(self.wait_program_end(), 0)


if __name__ == "__main__":
    unittest.main()
