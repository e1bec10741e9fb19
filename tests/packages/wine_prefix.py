"""A private Wine prefix for trying Orvane's installers as a user would.

One WinePrefix owns an Xvfb display, a wineserver for a prefix of its own
with a HOME of its own (kept under the build tree between runs, so that
only the first run pays for `wineboot`), and the Wine tests' probe, which
finds windows and lists processes from inside. Shortcuts stay inside the
prefix: Wine's menu builder is turned off, so nothing lands in a real
desktop's menus. close() ends every process by its id, then `wineserver -k`
for the prefix, then whatever still carries this prefix's tag.

The probe, the PE reader and the waits come from the Wine tests' harness
(tests/wine/harness), used as they are.
"""

import getpass
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
sys.path.insert(0, str(REPO / "tests" / "wine"))

from harness import pe, probe, wait  # noqa: E402  (after the path above)

LOADERS = {
    "i686": ("/usr/lib/wine/wine", "win32"),
    "x86_64": ("/usr/lib/wine/wine64", "win64"),
}
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvane"
SETTINGS_KEY = r"Software\VARN2012\Orvane"
SC_CLOSE = 0xF060


class SetupError(AssertionError):
    """The prefix could not be made ready; a test reports it as a failure."""


def _end_child(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=timeout)


def _tagged_pids(tag):
    """Processes whose environment holds our tag, except this one and its parents."""
    spared, pid = set(), os.getpid()
    while pid > 1 and pid not in spared:
        spared.add(pid)
        try:
            with open(f"/proc/{pid}/stat") as f:
                pid = int(f.read().split(")")[-1].split()[1])
        except (OSError, ValueError, IndexError):
            break
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in spared:
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if tag.encode() in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                continue
    return found


def _kill_all(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class WinePrefix:
    def __init__(self, arch, work, name):
        if arch not in LOADERS:
            raise SetupError(f"no Wine loader for {arch}")
        self.arch = arch
        self.loader, self.winearch = LOADERS[arch]
        self.work = Path(work)
        self.name = name
        self.prefix = self.work / f"prefix-{self.winearch}"
        self.home = self.work / "home"
        self.logs = self.work / "logs"
        self.tag = f"ORVANE_PACKAGES_CHILD_OF={self.work}"
        self.env = None
        self.runtime = None
        self.xvfb = self.wineserver = self.probe = None

    # ----- set-up -------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        missing = [tool for tool in ("Xvfb", "wineserver") if shutil.which(tool) is None]
        if missing:
            raise SetupError(f"missing {', '.join(missing)}: install xvfb and wine")
        if not os.access(self.loader, os.X_OK):
            raise SetupError(f"{self.loader} is missing: install "
                             + ("wine32:i386" if self.arch == "i686" else "wine64"))
        # Whatever a killed earlier run left behind.
        _kill_all(_tagged_pids(self.tag))
        self.logs.mkdir(parents=True, exist_ok=True)
        self.home.mkdir(parents=True, exist_ok=True)
        # Short, private and outside the checkout: sockets may live here.
        self.runtime = Path(tempfile.mkdtemp(prefix="orv-pkg-"))
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("WINE", "XDG_", "WAYLAND"))}
        env.update({
            "ORVANE_PACKAGES_CHILD_OF": str(self.work),
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local" / "share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "WINEPREFIX": str(self.prefix),
            "WINEARCH": self.winearch,
            "WINELOADER": self.loader,
            "WINEDEBUG": "-all",
            # No menu entries or desktop files outside the prefix, and no
            # Mono or Gecko installer prompts.
            "WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree,mshtml=",
        })
        self.env = env
        self._start_xvfb()
        self.prefix.mkdir(parents=True, exist_ok=True)
        self.wineserver = self._spawn(["wineserver", "-f", "-p"], "wineserver")
        self._boot()
        probe_exe = probe.build(self.arch, self.work)
        self.probe = probe.Probe(self.loader, probe_exe, self.env, self.logs / "probe.log")
        wait.until(lambda: self.probe.request("ping", timeout=120)[0], 120, "the probe to answer")
        # A crash must end the program, not leave a debugger window behind.
        self.probe.ask("regdword", r"Software\Wine\WineDbg", "ShowCrashDialog", 0)

    def _spawn(self, args, log, **kwargs):
        with open(self.logs / f"{self.name}-{log}.log", "ab") as out:
            return subprocess.Popen(args, env=self.env, stdout=out, stderr=subprocess.STDOUT,
                                    **kwargs)

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"], "xvfb", pass_fds=(write_fd,))
        os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 30
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            raise SetupError("Xvfb did not report its display number")
        self.env["DISPLAY"] = f":{number.strip().decode()}"

    def _boot(self):
        marker = self.prefix / ".orvane-ready"
        if marker.exists():
            return
        result = self.run(["wineboot", "-i"], timeout=300, log="wineboot")
        if result.returncode != 0:
            raise SetupError(f"wineboot -i failed with {result.returncode}; see {self.logs}")
        marker.write_text("prefix made by the Orvane installer tests\n")

    # ----- running things in the prefix ---------------------------------

    def run(self, args, timeout=120, log="wine"):
        """Run a Windows program to its end; its exit code is the result's."""
        with open(self.logs / f"{self.name}-{log}.log", "ab") as out:
            return subprocess.run([self.loader, *map(str, args)], env=self.env, stdout=out,
                                  stderr=subprocess.STDOUT, timeout=timeout, check=False)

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
        if self.probe is not None:
            self.probe.close()
            self.probe = None
        if self.env is not None and self.wineserver is not None:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=60, check=False)
            try:
                self.wineserver.wait(timeout=30)
            except subprocess.TimeoutExpired:
                _end_child(self.wineserver)
        self.wineserver = None
        _end_child(self.xvfb)
        self.xvfb = None
        # Wine's own helpers (services, explorer...) carry the tag too.
        _kill_all(_tagged_pids(self.tag))
        if self.runtime is not None:
            shutil.rmtree(self.runtime, ignore_errors=True)
            self.runtime = None


def machine_of(path):
    return pe.machine_of(path)
