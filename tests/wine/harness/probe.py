"""Building and talking to the probe (probe/probe.cpp) inside the prefix.

The probe runs for the whole session and answers one command per line, so a
question costs a pipe round trip instead of a new Wine process.
"""

import os
import queue
import shutil
import subprocess
import threading
from pathlib import Path

PROBE_SOURCE = Path(__file__).resolve().parent.parent / "probe" / "probe.cpp"
# Loaded into the program to read its system menu (see the source's head).
HOOK_SOURCE = PROBE_SOURCE.with_name("menuhook.cpp")

COMPILERS = {"i686": "i686-w64-mingw32-g++", "x86_64": "x86_64-w64-mingw32-g++"}


class ProbeError(AssertionError):
    pass


_ESCAPES = {"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}


def unescape(field):
    """A text field of an answer as the window holds it (the probe escapes
    backslash, tab and line breaks)."""
    out = []
    i = 0
    while i < len(field):
        if field[i] == "\\" and i + 1 < len(field) and field[i + 1] in _ESCAPES:
            out.append(_ESCAPES[field[i + 1]])
            i += 2
        else:
            out.append(field[i])
            i += 1
    return "".join(out)


def fields(line):
    """The tab-separated fields of one answer line, texts unescaped."""
    return [unescape(f) for f in line.split("\t")]


def _compile(compiler, source, out, extra):
    out.parent.mkdir(parents=True, exist_ok=True)
    tmp = out.with_name(out.stem + ".tmp" + out.suffix)
    result = subprocess.run(
        [compiler, "-std=c++20", "-O1", "-static", *extra, "-o", str(tmp), str(source),
         "-luser32", "-ladvapi32", "-lshell32", "-lwinmm"],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"building {source.name} failed:\n"
                           + result.stdout.decode(errors="replace"))
    os.replace(tmp, out)


def build(arch, out_dir):
    """Compile the probe and its menu hook for `arch` into out_dir unless
    up-to-date ones are there; return the probe's path."""
    compiler = COMPILERS[arch]
    if shutil.which(compiler) is None:
        raise RuntimeError(
            f"{compiler} is missing: install the Debian package "
            f"g++-mingw-w64-{'i686' if arch == 'i686' else 'x86-64'} to build the test probe")
    out = Path(out_dir) / f"probe-{arch}.exe"
    # The probe finds the hook by its own name (probe/probe.cpp, ReadSystemMenu).
    hook = Path(out_dir) / f"probe-{arch}-menuhook.dll"
    # --kill-at: the hook is looked up by its plain name, not as ProbeCallWndHook@12.
    parts = ((PROBE_SOURCE, out, []), (HOOK_SOURCE, hook, ["-shared", "-Wl,--kill-at"]))
    for source, target, extra in parts:
        if not target.exists() or target.stat().st_mtime < source.stat().st_mtime:
            _compile(compiler, source, target, extra)
    return out


class Probe:
    def __init__(self, loader, exe, env, log_path):
        with open(log_path, "ab") as log:
            self.process = subprocess.Popen(
                [loader, str(exe)], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                stderr=log)
        self._lines = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.process.stdout:
            self._lines.put(raw.decode("utf-8", errors="replace").rstrip("\r\n"))
        self._lines.put(None)

    def _next_line(self, timeout, command):
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            raise ProbeError(f"the probe gave no answer to {command!r} within {timeout} s") from None
        if line is None:
            raise ProbeError(f"the probe ended while answering {command!r}")
        return line

    def request(self, *fields, timeout=30):
        """Send one command; return (ok, status, lines)."""
        command = "\t".join(str(f) for f in fields)
        self.process.stdin.write((command + "\n").encode("utf-8"))
        self.process.stdin.flush()
        status = self._next_line(timeout, command)
        lines = []
        while True:
            line = self._next_line(timeout, command)
            if line == ".":
                break
            lines.append(line)
        return status == "ok", status, lines

    def ask(self, *fields, timeout=30):
        """Send one command and return its lines; raise ProbeError when it fails."""
        ok, status, lines = self.request(*fields, timeout=timeout)
        if not ok:
            raise ProbeError(f"probe command {fields!r} failed: {status}")
        return lines

    def close(self, timeout=10):
        if self.process.poll() is None:
            try:
                self.process.stdin.write(b"quit\n")
                self.process.stdin.flush()
                self.process.wait(timeout=timeout)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait(timeout=timeout)
        try:
            self.process.stdin.close()
        except OSError:
            pass
        self._reader.join(timeout=timeout)
        self.process.stdout.close()
