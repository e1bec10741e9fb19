"""The built orvane before any display: its command line (--help,
--version, anything else refused) and a clear word, with exit status 1
instead of a core dump, when no display can be opened. No Xvfb is started:
these are the machines without one."""

import os
import re
import select
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import native
from harness.project import project_version

X_SOCKETS = Path("/tmp/.X11-unix")


def _listening(address):
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        try:
            s.connect(address)
            return True
        except OSError:
            return False


def dead_x_display():
    """A display number no X server has: no socket, no abstract socket, no lock."""
    for number in range(4000, 4100):
        path = X_SOCKETS / f"X{number}"
        if (not path.exists() and not Path(f"/tmp/.X{number}-lock").exists()
                and not _listening("\0" + str(path))):
            return f":{number}"
    raise AssertionError("no free display number between 4000 and 4099")


NO_DISPLAY = re.compile(r"orvane: (no display to open|cannot open) .*xvfb-run orvane\n")
REFUSED = "orvane: unrecognized option '{}'\nTry 'orvane --help' for more information.\n"


class CommandLine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exe = native.program_path()
        if not cls.exe.is_file():
            raise AssertionError(f"{cls.exe} not found; build the target orvane first")
        cls.folder = Path(tempfile.mkdtemp(prefix="orvane-cli-"))
        (cls.folder / "config").mkdir()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def environment(self, **changes):
        """This process's environment with no display, a private runtime and
        settings folder and no session bus, changed by `changes`."""
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update({"XDG_RUNTIME_DIR": str(self.folder),
                    "XDG_CONFIG_HOME": str(self.folder / "config"),
                    "DBUS_SESSION_BUS_ADDRESS": "disabled:"})
        env.update(changes)
        return env

    def run_orvane(self, args, env):
        return subprocess.run([str(self.exe), *args], env=env, cwd=self.folder,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30, check=False)

    def test_answers_without_a_display(self):
        version = project_version()
        dead = dead_x_display()
        cases = [  # (what, arguments, environment changes, exit status, stdout, stderr)
            ("no display at all", [], {}, 1, "", NO_DISPLAY),
            ("a dead X display", [], {"DISPLAY": dead}, 1, "", NO_DISPLAY),
            ("a dead Wayland display", [], {"WAYLAND_DISPLAY": "wayland-orvane-none"}, 1, "",
             NO_DISPLAY),
            ("both dead", [], {"DISPLAY": dead, "WAYLAND_DISPLAY": "wayland-orvane-none"}, 1, "",
             NO_DISPLAY),
            ("--version", ["--version"], {}, 0, f"orvane {version}\n", ""),
            ("--version, a dead display", ["--version"], {"DISPLAY": dead}, 0,
             f"orvane {version}\n", ""),
            ("--help", ["--help"], {}, 0, re.compile(r"Usage: orvane \[--help\] \[--version\]\n"),
             ""),
            ("an unknown option", ["--bogus"], {}, 2, "", REFUSED.format("--bogus")),
            ("an unknown option before --help", ["-x", "--help"], {}, 2, "", REFUSED.format("-x")),
            ("Qt's own option", ["-platform", "offscreen"], {}, 2, "",
             REFUSED.format("-platform")),
            ("a file name", ["talk.wav"], {}, 2, "", REFUSED.format("talk.wav")),
        ]
        for what, args, changes, status, out, err in cases:
            with self.subTest(what):
                result = self.run_orvane(args, self.environment(**changes))
                stdout, stderr = result.stdout.decode(), result.stderr.decode()
                self.assertEqual(result.returncode, status, f"stderr: {stderr!r}")
                for expected, got in ((out, stdout), (err, stderr)):
                    if isinstance(expected, str):
                        self.assertEqual(got, expected)
                    else:
                        self.assertRegex(got, expected)
                if status == 1:
                    self.assertEqual(stderr.count("\n"), 1, stderr)
                    if "DISPLAY" in changes:
                        self.assertIn(f'"{dead}"', stderr, "the dead display is not named")

    def test_help_names_both_options_and_the_settings_file(self):
        result = self.run_orvane(["--help"], self.environment())
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines[0], "Usage: orvane [--help] [--version]")
        self.assertTrue(lines[1], "no description under the usage line")
        options = [line.split()[0] for line in lines if line.startswith("  -")]
        self.assertEqual(options, ["--help", "--version"])
        text = result.stdout.decode()
        self.assertIn("~/.config/VARN2012/Orvane.conf", text)
        self.assertIn("$XDG_CONFIG_HOME", text)

    def test_an_explicit_qt_platform_is_honoured(self):
        # Qt's offscreen platform needs no display: the program must start
        # and show its window there rather than refuse.
        env = self.environment(QT_QPA_PLATFORM="offscreen", ORVANE_PROBE="1")
        process = subprocess.Popen([str(self.exe)], env=env, cwd=self.folder,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        try:
            process.stdin.write(b"title\n")
            process.stdin.flush()
            line = b""
            deadline = time.monotonic() + 30
            while not line.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([process.stdout], [], [], 1)
                chunk = os.read(process.stdout.fileno(), 64) if ready else b""
                if ready and not chunk:
                    break
                line += chunk
            if line != b"Orvane\n":
                try:
                    process.wait(timeout=5)
                    ended = f"it ended with status {process.returncode}, stderr " \
                            f"{process.stderr.read().decode()!r}"
                except subprocess.TimeoutExpired:
                    ended = "it still runs"
                self.fail(f"the inspector answered {line!r} to 'title'; {ended}")
        finally:
            native._end_child(process)
            for stream in (process.stdin, process.stdout, process.stderr):
                stream.close()


if __name__ == "__main__":
    unittest.main()
