"""A Wine prefix for the tests, with a HOME of its own beside it, its
wineserver, and the probe running inside it: the same for the Wine tests'
sessions and the installers' tests.

The prefix and its home are kept in the session's work folder under the
build tree, so that only the first run pays for `wineboot`. The home is
kept with the prefix because the prefix's profile folders (Desktop,
Documents...) are links that wineboot makes into whatever HOME it saw. HOME
and the XDG base folders point into that home and Wine's menu builder is
turned off, so neither wineboot nor a program in the prefix writes menu
entries, desktop files, icons, MIME types or caches into the user's home.
"""

import errno
import os
import shutil
import subprocess
from pathlib import Path

from . import probe, wait
from .desktop import SetupError
from .processes import end_child

LOADERS = {
    "i686": ("/usr/lib/wine/wine", "win32"),
    "x86_64": ("/usr/lib/wine/wine64", "win64"),
}
# No menu entries, desktop files or file associations outside the prefix,
# and no Mono or Gecko installer prompts: no program tested needs either.
DLL_OVERRIDES = "winemenubuilder.exe=d;mscoree,mshtml="
# Written once wineboot has made the prefix; it names the home the prefix
# was made with, since the prefix's profile links point there.
_READY = ".orvane-ready"


def check_loader(loader, arch, remedy=""):
    """Raise SetupError when `loader` is missing or the kernel cannot run it;
    `remedy` ends the message of the latter."""
    if not os.access(loader, os.X_OK):
        package = "wine32:i386" if arch == "i686" else "wine64"
        raise SetupError(f"{loader} is missing: install {package} to run {arch} programs")
    try:
        subprocess.run([loader, "--version"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60, check=False)
    except OSError as e:
        if e.errno == errno.ENOEXEC:
            raise SetupError(
                f"this machine's kernel cannot run the 32-bit Wine loader {loader} "
                f"(no ia32 emulation), so 32-bit programs cannot be tested here{remedy}"
            ) from None
        raise


class Prefix:
    """`work`/prefix-win32 or -win64 (by `arch`) with `work`/home as its
    HOME, run on `desktop` (a harness.desktop.Desktop) and logged there."""

    def __init__(self, arch, work, desktop):
        if arch not in LOADERS:
            raise SetupError(f"no Wine loader for {arch}")
        self.arch = arch
        self.loader, self.winearch = LOADERS[arch]
        self.work = Path(work)
        self.path = self.work / f"prefix-{self.winearch}"
        self.home = self.work / "home"
        self.desktop = desktop
        self.wineserver = None
        self.probe = None

    def environment(self, base):
        """`base` (such as os.environ) for the prefix's processes: no Wine or
        XDG variable of the caller's, the private home, the prefix."""
        env = {key: value for key, value in base.items() if not key.startswith(("WINE", "XDG_"))}
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_STATE_HOME": str(self.home / ".local" / "state"),
            "WINEPREFIX": str(self.path),
            "WINEARCH": self.winearch,
            "WINELOADER": self.loader,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": DLL_OVERRIDES,
        })
        return env

    def start(self):
        """With the desktop started on environment(): the wineserver, the
        prefix booted if it is new, and the probe answering."""
        self.home.mkdir(parents=True, exist_ok=True)
        booted = self._ready_text()
        marker = self.path / _READY
        if self.path.exists() and not (marker.is_file() and marker.read_text() == booted):
            # Half made, or made with another home (the user's own, before
            # the tests had one): its profile links may lead out of the
            # build tree. rmtree unlinks links without following them.
            shutil.rmtree(self.path)
        self.path.mkdir(parents=True, exist_ok=True)
        self.wineserver = self.desktop.spawn(["wineserver", "-f", "-p"], "wineserver")
        if not marker.exists():
            # The first boot of a new prefix takes tens of seconds.
            result = self.run(["wineboot", "-i"], timeout=300, log="wineboot")
            if result.returncode != 0:
                raise SetupError(f"wineboot -i failed with {result.returncode}; "
                                 f"see {self.desktop.logs}")
            marker.write_text(booted)
        probe_exe = probe.build(self.arch, self.work)
        self.probe = probe.Probe(self.loader, probe_exe, self.desktop.env,
                                 self.desktop.logs / "probe.log")
        wait.until(lambda: self.probe.request("ping", timeout=120)[0], 120, "the probe to answer")
        # A crash must end the program, not leave a debugger window behind.
        self.probe.ask("regdword", r"Software\Wine\WineDbg", "ShowCrashDialog", 0)

    def _ready_text(self):
        return f"prefix made by the Orvane tests with HOME={self.home}\n"

    def run(self, args, timeout=120, log="wine"):
        """Run a Windows program to its end; its exit code is the result's."""
        with self.desktop.log(log) as out:
            return subprocess.run([self.loader, *map(str, args)], env=self.desktop.env, stdout=out,
                                  stderr=subprocess.STDOUT, timeout=timeout, check=False)

    def close(self):
        """End the probe, then every process of the prefix (`wineserver -k`)."""
        if self.probe is not None:
            self.probe.close()
            self.probe = None
        if self.wineserver is not None:
            subprocess.run(["wineserver", "-k"], env=self.desktop.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60, check=False)
            try:
                self.wineserver.wait(timeout=30)
            except subprocess.TimeoutExpired:
                end_child(self.wineserver)
            self.wineserver = None
