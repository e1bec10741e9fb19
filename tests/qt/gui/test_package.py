"""The Debian package from tools/package.sh.

PackageFiles: what it holds and says, checked by Debian's own tools
(lintian, desktop-file-validate, appstreamcli) and against the tree (the
names of packaging/project.env, the version, the licence, the icon's one
drawing). InThrowawayRoot: installed, run and removed in a throwaway Debian
root (debian_root.py), never on this machine. UnpackedProgram: the unpacked
program starts and paints on a private display.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import native
from harness.project import project_version
from debian_root import ThrowawayRoot
from gui_case import NativeCase
from harness import layout

sys.path.insert(0, str(native.REPO / "tools"))
import make_icon  # noqa: E402


VERSION = project_version()
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
# What the program opens at run time: Qt's widgets (with its X platform
# plugin in libqt6gui6), FreeType, the PulseAudio client, and its fonts.
EXPECTED_DEPENDS = ["libqt6widgets6", "libqt6gui6", "libfreetype6", "libpulse0",
                    "fonts-ipafont-gothic", "fonts-liberation2"]


def project_env():
    """packaging/project.env as {NAME: value}: the names every package carries."""
    values = {}
    for line in (native.REPO / "packaging" / "project.env").read_text().splitlines():
        match = re.match(r'^(ORVANE_[A-Z_]+)="?([^"]*)"?$', line)
        if match:
            values[match.group(1)] = match.group(2)
    return values


PROJECT = project_env()
METAINFO = f"usr/share/metainfo/{PROJECT['ORVANE_APPSTREAM_ID']}.metainfo.xml"
EXPECTED_FILES = {
    "usr/bin/orvane",
    "usr/share/applications/orvane.desktop",
    "usr/share/doc/orvane/changelog.Debian.gz",
    "usr/share/doc/orvane/copyright",
    "usr/share/icons/hicolor/scalable/apps/orvane.svg",
    "usr/share/lintian/overrides/orvane",
    "usr/share/man/man1/orvane.1.gz",
    METAINFO,
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/orvane.png" for n in ICON_SIZES}


def deb_path():
    configured = os.environ.get("ORVANE_DEB")
    if configured:
        return Path(configured)
    found = sorted((native.REPO / "build" / "packages").glob("orvane_*.deb"))
    return found[-1] if found else None


def require_deb():
    deb = deb_path()
    if deb is None or not deb.is_file():
        raise AssertionError(f"no package at {deb}: run bash tools/package.sh deb first")
    return deb


def run(args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300,
                          check=False, text=True, **kwargs)


def man_page_options(page):
    """The options the manual page's OPTIONS section describes."""
    section = re.search(r"^\.SH OPTIONS\n(.*?)^\.SH ", page, re.S | re.M).group(1)
    return set(re.findall(r"^\.TP\n\.B (\\-\\-[a-z-]+)", section, re.M))


class UnpackedDeb(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.deb = require_deb()
        cls.unpacked = Path(tempfile.mkdtemp(prefix="orvane-deb-"))
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.unpacked)], check=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.unpacked, ignore_errors=True)

    def field(self, name):
        result = subprocess.run(["dpkg-deb", "--field", str(self.deb), name], check=True,
                                stdout=subprocess.PIPE, timeout=60)
        return result.stdout.decode().strip()


class PackageFiles(UnpackedDeb):
    def test_lintian_finds_no_error_or_warning(self):
        result = run(["lintian", "--fail-on", "error,warning", "--pedantic", str(self.deb)])
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        self.assertEqual(tags, [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_holds_exactly_its_files(self):
        listing = run(["dpkg-deb", "--contents", str(self.deb)]).stdout
        files = {line.split()[-1][2:] for line in listing.splitlines() if not line.endswith("/")}
        self.assertEqual(files, EXPECTED_FILES)
        self.assertTrue(os.access(self.unpacked / "usr/bin/orvane", os.X_OK))

    def test_control_names_the_version_and_the_placeholders(self):
        for name, expected in [
                ("Package", "orvane"),
                ("Version", f"{VERSION}-{PROJECT['ORVANE_DEBIAN_REVISION']}"),
                ("Maintainer", f"{PROJECT['ORVANE_PUBLISHER']} <{PROJECT['ORVANE_MAINTAINER_EMAIL']}>"),
                ("Homepage", PROJECT["ORVANE_HOMEPAGE"])]:
            with self.subTest(field=name):
                self.assertEqual(self.field(name), expected)
        self.assertIn(f"orvane_{VERSION}-", self.deb.name)

    def test_depends_on_what_it_needs_at_run_time(self):
        depends = [d.strip().split()[0] for d in self.field("Depends").split(",")]
        for package in EXPECTED_DEPENDS:
            self.assertIn(package, depends)

    def test_recommends_a_sound_server_and_the_wayland_platform(self):
        # Without Qt's Wayland plugin a Wayland session with no Xwayland
        # leaves Qt no platform to start on.
        recommends = [alternative.strip().split()[0]
                      for d in self.field("Recommends").split(",")
                      for alternative in d.split("|")]
        for package in ("pulseaudio", "pipewire-pulse", "qt6-wayland"):
            self.assertIn(package, recommends)

    def test_copyright_holds_the_licence_of_the_tree(self):
        copyright_file = (self.unpacked / "usr/share/doc/orvane/copyright").read_text()
        self.assertTrue(copyright_file.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        licence = (native.REPO / "LICENSE").read_text()
        body = licence[licence.index("Permission"):].rstrip("\n")
        as_dep5 = "\n".join(" " + line if line else " ." for line in body.split("\n"))
        self.assertIn("License: Expat\n" + as_dep5, copyright_file)
        holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
        self.assertIn(f"Copyright: {holder}\n", copyright_file)

    def test_changelog_names_this_version(self):
        with gzip.open(self.unpacked / "usr/share/doc/orvane/changelog.Debian.gz", "rt") as f:
            first = f.readline()
        self.assertEqual(first, f"orvane ({self.field('Version')}) unstable; urgency=medium\n")

    def test_desktop_entry_is_valid_and_starts_orvane_with_its_icon(self):
        entry = self.unpacked / "usr/share/applications/orvane.desktop"
        result = run(["desktop-file-validate", str(entry)])
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        lines = set(entry.read_text().splitlines())
        for line in ("[Desktop Entry]", "Type=Application", "Name=Orvane", "Exec=orvane",
                     "Icon=orvane"):
            self.assertIn(line, lines)

    def test_appstream_metadata_is_valid_and_complete(self):
        path = self.unpacked / METAINFO
        result = run(["appstreamcli", "validate", "--no-net", "--pedantic", str(path)])
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]: ")
        root = ElementTree.parse(path).getroot()
        self.assertEqual(root.get("type"), "desktop-application")
        self.assertEqual(root.findtext("id"), PROJECT["ORVANE_APPSTREAM_ID"])
        self.assertEqual(root.findtext("url[@type='homepage']"), PROJECT["ORVANE_HOMEPAGE"])
        self.assertEqual(root.findtext("screenshots/screenshot/image").strip(),
                         PROJECT["ORVANE_SCREENSHOT_URL"])
        # appstreamcli only mentions a missing content rating; software
        # centres hide an application without one.
        rating = root.find("content_rating")
        self.assertIsNotNone(rating, "no content rating")
        self.assertEqual(rating.get("type"), "oars-1.1")
        release = root.find("releases/release")
        self.assertIsNotNone(release, "no release entry")
        self.assertEqual((release.get("version"), release.get("date")),
                         (VERSION, PROJECT["ORVANE_RELEASE_DATE"]))
        launchable = root.findtext("launchable[@type='desktop-id']")
        self.assertTrue((self.unpacked / "usr/share/applications" / launchable).is_file())
        self.assertTrue(root.find("description/p").text.strip())

    def test_icons_are_the_one_drawing_at_every_size(self):
        icons = self.unpacked / "usr/share/icons/hicolor"
        drawing = icons / "scalable/apps/orvane.svg"
        self.assertEqual(drawing.read_bytes(), make_icon.SOURCE.read_bytes())
        for size in ICON_SIZES:
            with self.subTest(size=size):
                shipped = make_icon.decode_rgba((icons / f"{size}x{size}/apps/orvane.png").read_bytes())
                self.assertEqual(shipped[:2], (size, size))
                self.assertEqual(shipped, make_icon.decode_rgba(make_icon.render_png(drawing, size)))

    def test_manual_page_documents_the_options_of_help(self):
        with gzip.open(self.unpacked / "usr/share/man/man1/orvane.1.gz", "rt") as f:
            page = f.read()
        self.assertIn(f'"Orvane {VERSION}"', page.splitlines()[2])
        documented = {option.replace("\\-", "-") for option in man_page_options(page)}
        self.assertEqual(documented, {"--help", "--version"})
        usage = run([str(self.unpacked / "usr/bin/orvane"), "--help"],
                    env={"PATH": "/usr/bin:/bin"})
        self.assertEqual(usage.returncode, 0, usage.stdout)
        self.assertEqual(set(re.findall(r"\[(--[a-z-]+)\]", usage.stdout.splitlines()[0])),
                         documented)


class InThrowawayRoot(unittest.TestCase):
    def test_installs_runs_and_removes_cleanly(self):
        deb = require_deb()
        log = Path(os.environ.get("ORVANE_GUI_WORK", tempfile.gettempdir())) / "mmdebstrap.log"
        log.parent.mkdir(parents=True, exist_ok=True)
        with ThrowawayRoot(deb, log) as root:
            before = root.files()
            shutil.copy(deb, root.path / "tmp" / deb.name)

            installed = root.run("dpkg", "--install", f"/tmp/{deb.name}")
            self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
            self.assertEqual(installed.stderr, "")
            status = root.run("dpkg-query", "--show", "--showformat=${Status} ${Version}", "orvane")
            self.assertEqual(status.stdout, "install ok installed "
                             f"{VERSION}-{PROJECT['ORVANE_DEBIAN_REVISION']}")
            listed = root.run("dpkg-query", "--listfiles", "orvane").stdout.split()
            for path in sorted(EXPECTED_FILES):
                with self.subTest(installed=path):
                    self.assertIn("/" + path, listed)
                    self.assertTrue((root.path / path).is_file())

            # From the installed files, without a display.
            for args, code, output in [
                    (["--version"], 0, f"orvane {VERSION}\n"),
                    (["--help"], 0, "Usage: orvane [--help] [--version]\n"),
                    (["--no-such-option"], 2, ""),
                    ([], 1, "")]:
                with self.subTest(args=args):
                    result = root.run("/usr/bin/orvane", *args, timeout=60)
                    self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                    self.assertTrue(result.stdout.startswith(output), result.stdout)

            self.assertEqual(root.run("dpkg", "--audit").stdout, "")
            removed = root.run("dpkg", "--purge", "orvane")
            self.assertEqual(removed.returncode, 0, removed.stdout + removed.stderr)
            self.assertEqual(root.run("dpkg", "--audit").stdout, "")
            self.assertNotEqual(root.run("dpkg-query", "--show", "orvane").returncode, 0)
            self.assertEqual(root.files() - before, set(), "left behind")
            self.assertEqual(before - root.files(), set(), "removed with the package")


class UnpackedProgram(NativeCase):
    """The program as the package holds it starts, paints and ends."""

    audio = False

    @classmethod
    def setUpClass(cls):
        cls.unpacked = Path(tempfile.mkdtemp(prefix="orvane-deb-"))
        subprocess.run(["dpkg-deb", "-x", str(require_deb()), str(cls.unpacked)], check=True,
                       timeout=60)
        os.environ["ORVANE_NATIVE"] = str(cls.unpacked / "usr" / "bin" / "orvane")
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.unpacked, ignore_errors=True)

    def test_starts_paints_and_exits(self):
        program = self.start()
        self.assertEqual(program.client_size, (642, 352))
        shot, _ = self.wait_first_paint()
        self.assertEqual(layout.check_frame(shot, self.chart, 15), [])
        self.session.click(1)
        self.assertEqual(self.wait_program_end(), 0)


if __name__ == "__main__":
    unittest.main()
