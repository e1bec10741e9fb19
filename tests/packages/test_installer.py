"""Orvane's per-user Windows installers under Wine, as a user runs them.

Each class runs in a private prefix of the installer's bitness
(ORVANE_ARCH: i686 for the win32 installer, x86_64 for the win64 one):
silent install, the program started from its Start-menu shortcut, silent
removal that keeps the settings, the refusal while Orvane runs, upgrades in
place; OtherBuild swaps the two builds in one 64-bit prefix. The installers
come from tools/package.sh; an older version is built here from the same
script.
"""

import os
import re
import subprocess
import unittest
from pathlib import Path

from wine_prefix import SETTINGS_KEY, UNINSTALL_KEY, WinePrefix, machine_of, wait
from harness.project import project_version

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
MAKE_INSTALLER = REPO / "packaging" / "windows" / "make-installer.sh"
ARCH = os.environ.get("ORVANE_ARCH", "i686")
WORK = Path(os.environ.get("ORVANE_PACKAGES_WORK", REPO / "build" / "native" / "tests" / "packages"))


VERSION = project_version()
OLDER_VERSION = "0.9.0"
NSIS_ARCH = {"i686": "win32", "x86_64": "win64"}
# The licences of the libraries linked into Orvane.exe, beside LICENSE.txt.
LIBRARY_LICENCES = {"LICENSE-libFLAC.txt", "LICENSE-libopus.txt", "LICENSE-libopusenc.txt",
                    "LICENSE-qrcodegen.txt"}
# What an install holds, and nothing else.
INSTALLED_FILES = {"Orvane.exe", "LICENSE.txt", "README.txt", "Uninstall.exe"} | LIBRARY_LICENCES
# The installer's and the uninstaller's exit code when Orvane runs.
EXIT_ORVANE_RUNNING = 2
IDCANCEL, IDRETRY, WM_COMMAND = 2, 4, 0x0111
# NSIS runs the uninstaller from a copy in %TEMP% named like this (Un.exe
# for NSIS 3, as measured; Au_.exe or Un_A.exe for older ones).
UNINSTALLER_COPY = re.compile(r"^(Un|Un_[A-Z]|Au_)\.exe$", re.IGNORECASE)


def project_env():
    """packaging/project.env as {NAME: value}."""
    values = {}
    for line in (REPO / "packaging" / "project.env").read_text().splitlines():
        match = re.match(r'^(ORVANE_[A-Z_]+)="?([^"]*)"?$', line)
        if match:
            values[match.group(1)] = match.group(2)
    return values


def setup_exe(arch):
    variable = "ORVANE_INSTALLER_" + arch.upper()
    configured = os.environ.get(variable)
    path = Path(configured) if configured else (
        REPO / "build" / "packages" / f"Orvane-{VERSION}-{NSIS_ARCH[arch]}-setup.exe")
    if not path.is_file():
        raise AssertionError(f"no installer at {path}: run bash tools/package.sh windows first")
    return path


def windows_exe(arch):
    variable = "ORVANE_EXE" if arch == "i686" else "ORVANE_EXE_X64"
    configured = os.environ.get(variable)
    if configured:
        return Path(configured)
    return REPO / "build" / ("windows" if arch == "i686" else "windows-x64") / "Orvane.exe"


def build_older_installer(arch, out_dir):
    """The same script made into an installer of OLDER_VERSION."""
    out = Path(out_dir) / f"Orvane-{OLDER_VERSION}-{NSIS_ARCH[arch]}-setup.exe"
    package_env = os.environ.get("ORVANE_PACKAGE_ENV",
                                 str(REPO / "build" / "native" / "packaging" / "package.env"))
    subprocess.run(["bash", str(MAKE_INSTALLER), package_env, NSIS_ARCH[arch], OLDER_VERSION,
                    str(windows_exe(arch)), str(out)], check=True, timeout=300)
    return out


class InstallerCase(unittest.TestCase):
    """A prefix for the whole class; every test starts with no Orvane in it."""

    prefix_arch = ARCH
    prefix = None

    @classmethod
    def setUpClass(cls):
        cls.prefix = WinePrefix(cls.prefix_arch, WORK / cls.prefix_arch, cls.__name__)
        try:
            cls.prefix.start()
        except BaseException:
            cls.prefix.close()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.prefix is not None:
            cls.prefix.close()

    def setUp(self):
        self.prefix.close_orvane()
        self.prefix.forget_orvane()

    def tearDown(self):
        self.prefix.close_orvane()

    def spawn(self, args, log):
        """A Windows program started in the prefix, ended after the test."""
        process = self.prefix.spawn(args, log=log)

        def end():
            if process.poll() is None:
                process.kill()
            process.wait(timeout=30)
        self.addCleanup(end)
        return process

    # ----- helpers ------------------------------------------------------

    @property
    def install_dir(self):
        return self.prefix.local_appdata / "Programs" / "Orvane"

    @property
    def shortcut(self):
        return self.prefix.start_menu / "Orvane.lnk"

    def install(self, installer, silent=True):
        """Run an installer to its end; its exit code."""
        return self.prefix.run([installer, "/S"] if silent else [installer], timeout=300,
                               log="setup").returncode

    def entry(self):
        return self.prefix.reg_values(UNINSTALL_KEY)

    def setting(self, name):
        """(type, text) of a value under the program's settings key, or None."""
        return (self.prefix.reg_values(SETTINGS_KEY) or {}).get(name)

    def uninstaller_copies(self):
        return [name for name in self.prefix.process_names().values()
                if UNINSTALLER_COPY.match(name)]

    def uninstall_quietly(self):
        """Run the entry's QuietUninstallString as Windows would, then wait for
        NSIS's copy of the uninstaller in %TEMP% to finish."""
        command = self.entry()["QuietUninstallString"][1]
        match = re.fullmatch(r'"([^"]+)"\s+(.*)', command)
        self.assertIsNotNone(match, f"QuietUninstallString {command!r} is not \"path\" args")
        result = self.prefix.run([match.group(1), *match.group(2).split()], timeout=120,
                                 log="uninstall")
        self.assertEqual(result.returncode, 0, "the uninstaller did not start its copy")
        wait.until(lambda: not self.uninstaller_copies(), 60, "the uninstaller's copy to end")

    def start_from_shortcut(self):
        """Start Orvane as the Start menu does; (hwnd, pid) of its window."""
        starter = self.prefix.run(["start", self.prefix.windows_path(self.shortcut)], timeout=60,
                                  log="start")
        self.assertEqual(starter.returncode, 0, "start could not open the shortcut")
        found = wait.until(self.prefix.orvane_window, 60, "Orvane's window")
        self.assertEqual(self.prefix.process_names().get(found[1]), "Orvane.exe")
        return found

    def start_installed(self):
        self.spawn([self.install_dir / "Orvane.exe"], log="orvane")
        return wait.until(self.prefix.orvane_window, 60, "Orvane's window")

    def assert_installed(self, arch, version):
        self.assertEqual({p.name for p in self.install_dir.iterdir()}, INSTALLED_FILES)
        installed = self.install_dir / "Orvane.exe"
        self.assertTrue(installed.read_bytes() == windows_exe(arch).read_bytes(),
                        f"the installed Orvane.exe is not the {arch} build's")
        self.assertEqual(machine_of(installed), arch)
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", version))
        self.assertTrue(self.shortcut.is_file(), "no Start-menu shortcut")
        self.assertEqual([p.name for p in self.prefix.start_menu.glob("Orvane*")], ["Orvane.lnk"])

    def assert_nothing_remains(self):
        if self.install_dir.exists():
            self.fail(f"left behind: {sorted(os.listdir(self.install_dir))}")
        self.assertFalse(self.shortcut.exists(), "the Start-menu shortcut is still there")
        self.assertIsNone(self.entry(), "the Uninstall entry is still there")


class SilentInstall(InstallerCase):
    def test_install_start_and_remove_keep_the_settings(self):
        self.prefix.probe.ask("regdword", SETTINGS_KEY, "MaxTimeLength", 30)
        recordings = self.prefix.local_appdata / "VARN2012" / "Orvane"
        recordings.mkdir(parents=True)
        (recordings / "talk.wav").write_bytes(b"RIFF")

        self.assertEqual(self.install(setup_exe(ARCH)), 0)
        self.assert_installed(ARCH, VERSION)

        folder = self.prefix.windows_path(self.install_dir)
        publisher = project_env()["ORVANE_PUBLISHER"]
        entry = self.entry()
        for name, expected in [
                ("DisplayName", ("REG_SZ", "Orvane")),
                ("DisplayVersion", ("REG_SZ", VERSION)),
                ("Publisher", ("REG_SZ", publisher)),
                ("DisplayIcon", ("REG_SZ", folder + "\\Orvane.exe,0")),
                ("UninstallString", ("REG_SZ", f'"{folder}\\Uninstall.exe"')),
                ("QuietUninstallString", ("REG_SZ", f'"{folder}\\Uninstall.exe" /S')),
                ("NoModify", ("REG_DWORD", "0x1")),
                ("NoRepair", ("REG_DWORD", "0x1"))]:
            with self.subTest(value=name):
                self.assertEqual(entry.get(name), expected)
        size_kb = sum(p.stat().st_size for p in self.install_dir.iterdir()) // 1024
        self.assertEqual(entry["EstimatedSize"][0], "REG_DWORD")
        self.assertAlmostEqual(int(entry["EstimatedSize"][1], 16), size_kb, delta=4)

        # The shortcut names the installed program, and nothing outside the
        # prefix (menus, desktop files) was made for it.
        link = self.shortcut.read_bytes()
        target = folder + "\\Orvane.exe"
        self.assertTrue(target.encode("utf-16-le") in link or target.encode() in link,
                        f"the shortcut does not point at {target}")
        outside = [str(p) for p in self.prefix.home.rglob("*") if "orvane" in p.name.lower()]
        self.assertEqual(outside, [])

        self.start_from_shortcut()
        self.prefix.close_orvane()

        self.uninstall_quietly()
        wait.until(lambda: not self.install_dir.exists(), 30, "the program's folder to go")
        self.assert_nothing_remains()
        self.assertEqual(self.setting("MaxTimeLength"), ("REG_DWORD", "0x1e"))
        self.assertEqual((recordings / "talk.wav").read_bytes(), b"RIFF")

    def test_removal_leaves_what_the_user_put_in_the_folder(self):
        self.assertEqual(self.install(setup_exe(ARCH)), 0)
        (self.install_dir / "notes.txt").write_text("mine")
        self.uninstall_quietly()
        self.assertEqual({p.name for p in self.install_dir.iterdir()}, {"notes.txt"})
        self.assertFalse(self.shortcut.exists())
        self.assertIsNone(self.entry())


class RunningOrvane(InstallerCase):
    """An older version installed and running: neither setup nor removal may
    touch it, and setup says why."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.older = build_older_installer(ARCH, cls.prefix.work)

    def setUp(self):
        super().setUp()
        self.assertEqual(self.install(self.older), 0)
        self.start_installed()

    def setup_box(self, installer):
        """(process, hwnd) of setup started without /S and the box it shows."""
        process = self.spawn([installer], log="setup")
        caption = f"Orvane {VERSION} Setup"

        def box():
            for hwnd, _pid, visible, cls in self.prefix.windows_titled(caption):
                if visible and cls == "#32770":
                    texts = [line.split("\t")[3] for line in self.prefix.probe.ask("children", hwnd)]
                    if any("Orvane is running" in text for text in texts):
                        return hwnd
            return None
        return process, wait.until(box, 60, "setup's box saying that Orvane runs")

    def test_silent_setup_exits_non_zero_and_changes_nothing(self):
        self.assertEqual(self.install(setup_exe(ARCH)), EXIT_ORVANE_RUNNING)
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", OLDER_VERSION))
        self.assertIsNotNone(self.prefix.orvane_window(), "Orvane was ended")

    def test_setup_says_so_and_cancel_ends_it(self):
        process, hwnd = self.setup_box(setup_exe(ARCH))
        self.prefix.probe.ask("post", hwnd, WM_COMMAND, IDCANCEL)
        self.assertEqual(process.wait(timeout=60), EXIT_ORVANE_RUNNING)
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", OLDER_VERSION))

    def test_setup_goes_on_once_orvane_is_closed(self):
        process, hwnd = self.setup_box(setup_exe(ARCH))
        self.prefix.close_orvane()
        self.prefix.probe.ask("post", hwnd, WM_COMMAND, IDRETRY)
        # The pages' window: Modern UI puts a space after the caption.
        caption = f"Orvane {VERSION} Setup "

        def licence_page():
            for window, _pid, visible, _cls in self.prefix.windows_titled(caption):
                texts = [line.split("\t")[3] for line in self.prefix.probe.ask("children", window)]
                if visible and any("License Agreement" in text for text in texts):
                    return window
            return None
        wait.until(licence_page, 60, "setup's first page")
        self.assertIsNone(process.poll())

    def test_silent_removal_leaves_it_installed(self):
        self.uninstall_quietly()
        self.assertEqual({p.name for p in self.install_dir.iterdir()}, INSTALLED_FILES)
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", OLDER_VERSION))
        self.assertIsNotNone(self.prefix.orvane_window(), "Orvane was ended")


class Upgrade(InstallerCase):
    def test_over_an_older_version_in_place(self):
        older = build_older_installer(ARCH, self.prefix.work)
        self.assertEqual(self.install(older), 0)
        self.assertEqual(self.entry()["DisplayVersion"], ("REG_SZ", OLDER_VERSION))
        # As an older Orvane.exe would differ from this one.
        (self.install_dir / "Orvane.exe").write_bytes(b"MZ an older program")
        self.prefix.probe.ask("regdword", SETTINGS_KEY, "WaveAmp", 50)

        self.assertEqual(self.install(setup_exe(ARCH)), 0)
        self.assert_installed(ARCH, VERSION)
        self.start_from_shortcut()
        self.prefix.close_orvane()
        self.uninstall_quietly()
        self.assert_nothing_remains()
        self.assertEqual(self.setting("WaveAmp"), ("REG_DWORD", "0x32"))


class OtherBuild(InstallerCase):
    """Either build's installer over the other's install, in a 64-bit prefix
    that also runs 32-bit programs."""

    prefix_arch = "x86_64"

    def test_each_build_replaces_the_other_in_place(self):
        for first, second in [("i686", "x86_64"), ("x86_64", "i686")]:
            with self.subTest(first=first, then=second):
                self.prefix.forget_orvane()
                self.assertEqual(self.install(setup_exe(first)), 0)
                self.assert_installed(first, VERSION)
                self.assertEqual(self.install(setup_exe(second)), 0)
                self.assert_installed(second, VERSION)
                self.start_from_shortcut()
                self.prefix.close_orvane()
                self.uninstall_quietly()
                self.assert_nothing_remains()


if __name__ == "__main__":
    unittest.main()
