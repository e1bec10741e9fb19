"""A private Wine prefix for trying Orvane's installers as a user would.

One WinePrefix owns a private desktop (an Xvfb display and a session bus,
tests/wine/harness/desktop.py) and a Wine prefix of its own with a HOME of
its own and the Wine tests' probe inside it, which finds windows and lists
processes from inside (tests/wine/harness/wine.py: both kept under the
build tree between runs, so that only the first run pays for `wineboot`).
Shortcuts stay inside the prefix: Wine's menu builder is turned off, so
nothing lands in a real desktop's menus. close() ends every process by its
id, then `wineserver -k` for the prefix, then whatever still carries this
prefix's tag.
"""

import getpass
import os
import shutil
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
sys.path.insert(0, str(REPO / "tests" / "wine"))

from harness import pe, wait  # noqa: E402  (after the path above)
from harness.desktop import Desktop, DesktopSession, SetupError  # noqa: E402
from harness.wine import Prefix, check_loader  # noqa: E402

UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane"
SETTINGS_KEY = r"Software\VARN2012\Orvane"
SC_CLOSE = 0xF060


class WinePrefix(DesktopSession):
    def __init__(self, arch, work, name):
        self.work = Path(work)
        self.name = name
        self.logs = self.work / "logs"
        self.tag = f"ORVANE_PACKAGES_CHILD_OF={self.work}"
        self.desktop = Desktop(self.logs, name, self.tag)
        self.wine = Prefix(arch, self.work, self.desktop)
        self.arch = arch
        self.loader = self.wine.loader
        self.prefix = self.wine.path
        self.home = self.wine.home

    probe = property(lambda self: self.wine.probe)

    # ----- set-up -------------------------------------------------------

    def start(self):
        missing = [tool for tool in ("Xvfb", "wineserver") if shutil.which(tool) is None]
        if missing:
            raise SetupError(f"missing {', '.join(missing)}: install xvfb and wine")
        check_loader(self.loader, self.arch)
        # Whatever a killed earlier run left behind goes first; then the
        # display and the bus, then the prefix.
        self.desktop.start(self.wine.environment(os.environ))
        self.wine.start()

    # ----- running things in the prefix ---------------------------------

    def run(self, args, timeout=120, log="wine"):
        """Run a Windows program to its end; its exit code is the result's."""
        return self.wine.run(args, timeout, log)

    def spawn(self, args, log="wine"):
        return self._spawn([self.loader, *map(str, args)], log)

    def windows_path(self, path):
        """The Windows name of a file inside the prefix's drive C:."""
        relative = Path(path).relative_to(self.prefix / "drive_c")
        return "C:\\" + "\\".join(relative.parts)

    # ----- where a per-user install lands -------------------------------

    @property
    def profile(self):
        return self.prefix / "drive_c" / "users" / getpass.getuser()

    @property
    def local_appdata(self):
        return self.profile / "AppData" / "Local"

    @property
    def start_menu(self):
        return self.profile / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs"

    # ----- the registry --------------------------------------------------

    def reg_values(self, key):
        """The values under HKCU\\key as {name: (type, text)}, or None when
        the key does not exist."""
        result = subprocess.run([self.loader, "reg", "query", f"HKCU\\{key}"], env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60,
                                check=False)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.decode("utf-8", errors="replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else "")
        return values

    def forget_orvane(self):
        """No Orvane installed and no settings: files, shortcut and keys gone."""
        shutil.rmtree(self.local_appdata / "Programs" / "Orvane", ignore_errors=True)
        shutil.rmtree(self.local_appdata / "VARN2012", ignore_errors=True)
        (self.start_menu / "Orvane.lnk").unlink(missing_ok=True)
        self.probe.ask("regdelkey", UNINSTALL_KEY)
        self.probe.ask("regdelkey", SETTINGS_KEY)

    # ----- windows and processes ----------------------------------------

    def orvane_window(self):
        """(hwnd, pid) of Orvane's main dialog, or None."""
        ok, _, lines = self.probe.request("find")
        if not ok:
            return None
        hwnd, pid, _title = lines[0].split("\t")
        return hwnd, int(pid)

    def windows_titled(self, title):
        """[(hwnd, pid, visible, class)] of the top-level windows named title."""
        rows = []
        for line in self.probe.ask("windows", title):
            hwnd, pid, visible, cls = line.split("\t")
            rows.append((hwnd, int(pid), visible == "1", cls))
        return rows

    def process_names(self):
        """{pid: executable name} of the prefix's processes."""
        names = {}
        for line in self.probe.ask("processes"):
            pid, name = line.split("\t", 1)
            names[int(pid)] = name
        return names

    def close_orvane(self, timeout=30):
        """Close Orvane's window as a user would and wait until it is gone."""
        if self.orvane_window() is not None:
            self.probe.ask("syscmd", hex(SC_CLOSE))
            wait.until(lambda: self.orvane_window() is None, timeout, "Orvane to close")

    # ----- tear-down ----------------------------------------------------

    def close(self):
        self.wine.close()
        # Then the display and the bus, and a sweep for Wine's own helpers
        # (services, explorer...), which carry the tag too.
        self.desktop.close()


def machine_of(path):
    return pe.machine_of(path)
