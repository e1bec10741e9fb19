"""tools/stages.sh, and tools/test.sh over it: every stage runs whatever
became of the ones before it, a stage that needs one that did not pass is
skipped and says why, the summary names every stage, and the exit status
is 1 when any failed. Also tools/bench-smoke.sh, the bench stage: every
benchmark program runs, and any that fails or stops a case fails it."""

import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent.parent
STAGES = REPO / "tools" / "stages.sh"
TEST_SH_STAGES = ["install-deps", "build", "unit", "tools", "bench", "linux", "linux-pulse",
                  "linux-net", "linux-qt",
                  "linux-gui", "linux-wayland", "package", "linux-package", "exe", "wine",
                  "packages-windows-files", "packages-windows", "sanitize", "fuzz"]


def summary_of(output):
    """{stage: (result, note)} from the lines after "=== Summary", in order."""
    if "=== Summary\n" not in output:
        raise AssertionError("no summary at the end; the output ends:\n"
                             + "\n".join(output.splitlines()[-10:]))
    lines = output.split("=== Summary\n", 1)[1].splitlines()
    found = {}
    for line in lines:
        match = re.fullmatch(r"(\S+) +(passed|failed|skipped) +\((.*)\)", line)
        if match:
            found[match.group(1)] = (match.group(2), match.group(3))
    return found


def executable(path, text):
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)


class Stages(unittest.TestCase):
    def run_script(self, body):
        script = f"source {STAGES}\n{body}\nstages_summary\n"
        return subprocess.run(["bash", "-c", script], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=60, check=False)

    def test_table(self):
        cases = [  # (what, script, {stage: (result, note pattern)}, lines that must show, status)
            ("all pass", "stage a true\nstage b true",
             {"a": ("passed", r"\d+ s"), "b": ("passed", r"\d+ s")}, [], 0),
            ("a failure stops nothing after it",
             "stage a true\nstage b false\nstage c echo c-ran",
             {"a": ("passed", r"\d+ s"), "b": ("failed", r"exit status 1, \d+ s"),
              "c": ("passed", r"\d+ s")}, ["c-ran"], 1),
            ("an exit inside a stage ends only the stage",
             "ends() { exit 3; }\nstage a ends\nstage b echo b-ran",
             {"a": ("failed", r"exit status 3, \d+ s"), "b": ("passed", r"\d+ s")}, ["b-ran"], 1),
            ("set -e in the caller stops nothing",
             "set -e\nstage a false\nstage b echo b-ran",
             {"a": ("failed", r"exit status 1, \d+ s"), "b": ("passed", r"\d+ s")}, ["b-ran"], 1),
            ("a stage that needs a failed one is skipped",
             "stage build false\nstage --needs build unit echo unit-ran\nstage lint echo lint-ran",
             {"build": ("failed", r"exit status 1, \d+ s"),
              "unit": ("skipped", r"needs build, which failed"), "lint": ("passed", r"\d+ s")},
             ["lint-ran"], 1),
            ("a skip passes on down the line",
             "stage build false\nstage --needs build package true\n"
             "stage --needs package check true",
             {"build": ("failed", r".*"), "package": ("skipped", r"needs build, which failed"),
              "check": ("skipped", r"needs package, which skipped")}, [], 1),
            ("a stage that needs a passed one runs",
             "stage build true\nstage --needs build unit echo unit-ran",
             {"build": ("passed", r"\d+ s"), "unit": ("passed", r"\d+ s")}, ["unit-ran"], 0),
            ("a stage never run is not needed silently",
             "stage --needs nowhere unit true",
             {"unit": ("skipped", r"needs nowhere, which did not run")}, [], 1),
        ]
        for what, body, expected, shown, status in cases:
            with self.subTest(what):
                result = self.run_script(body)
                output = result.stdout.decode()
                self.assertEqual(result.returncode, status, output)
                summary = summary_of(output)
                self.assertEqual(list(summary), list(expected), output)
                for name, (outcome, note) in expected.items():
                    self.assertEqual(summary[name][0], outcome, f"{name}: {output}")
                    self.assertRegex(summary[name][1], f"^{note}$", f"{name}: {output}")
                for line in shown:
                    self.assertIn(f"\n{line}\n", output)
                if "unit-ran" not in shown:
                    self.assertNotIn("unit-ran", output, "a skipped stage ran")

    def test_what_failed_is_repeated_before_the_summary(self):
        result = self.run_script(
            "fails() { echo 'building quietly'; echo 'FAIL: the case that broke' >&2; exit 2; }\n"
            "stage a fails\nstage b echo 'b passed, no FAIL here'")
        output = result.stdout.decode()
        self.assertEqual(result.returncode, 1, output)
        before_summary = output.split("=== Summary\n", 1)[0]
        self.assertIn("=== What failed in a\nFAIL: the case that broke\n", before_summary)
        self.assertNotIn("What failed in b", output)
        self.assertEqual(before_summary.count("building quietly"), 1, "only the failure's lines again")


class TestCommand(unittest.TestCase):
    """tools/test.sh itself, copied into a sandbox whose scripts and ctest
    are stand-ins that say what they were asked and fail on request."""

    def setUp(self):
        self.sandbox = Path(tempfile.mkdtemp(prefix="orvane-stages-"))
        self.addCleanup(shutil.rmtree, self.sandbox, ignore_errors=True)
        tools = self.sandbox / "tools"
        tools.mkdir()
        for name in ("test.sh", "stages.sh", "wine-builds.sh"):
            shutil.copy(REPO / "tools" / name, tools / name)
        stand_in = ('echo "ran $(basename "$0") $*"\n'
                    'case " ${FAIL:-} " in *" $(basename "$0" .sh) "*) exit 5 ;; esac\n')
        for name in ("install-deps", "build", "bench-smoke", "package", "sanitize", "fuzz"):
            executable(tools / f"{name}.sh", stand_in)
        bin_dir = self.sandbox / "bin"
        bin_dir.mkdir()
        # ctest fails for a label named in FAIL_LABEL.
        executable(bin_dir / "ctest", '#!/bin/sh\necho "ran ctest $*"\n'
                   'case "$*" in *"${FAIL_LABEL:-no label}"*) exit 8 ;; esac\n')
        self.env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")

    def run_test_sh(self, **env):
        result = subprocess.run(["bash", str(self.sandbox / "tools" / "test.sh")],
                                env=dict(self.env, **env), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=120, check=False)
        return result.returncode, result.stdout.decode()

    def test_a_failing_stage_hides_none_after_it(self):
        cases = [  # (what, environment, the stage that fails, its exit status)
            ("a ctest label", {"FAIL_LABEL": "^linux-pulse$"}, "linux-pulse", 8),
            ("the Wayland label", {"FAIL_LABEL": "^linux-wayland$"}, "linux-wayland", 8),
            ("the benchmarks' brief run", {"FAIL": "bench-smoke"}, "bench", 5),
        ]
        for what, env, failing, code in cases:
            with self.subTest(what):
                status, output = self.run_test_sh(**env)
                summary = summary_of(output)
                self.assertEqual(list(summary), TEST_SH_STAGES, output)
                self.assertEqual(summary[failing][0], "failed", output)
                self.assertRegex(summary[failing][1], rf"^exit status {code}, ")
                for name in TEST_SH_STAGES:
                    # wine and the installers: as this machine's Wine loaders allow.
                    if name not in (failing, "wine", "packages-windows"):
                        self.assertEqual(summary[name][0], "passed", f"{name}: {output}")
                self.assertIn("ran fuzz.sh", output)
                self.assertNotEqual(status, 0)
                self.assertRegex(output.splitlines()[-1], r"^Wine tests ran on ")

    def test_a_failed_build_skips_what_needs_it_and_runs_the_rest(self):
        status, output = self.run_test_sh(FAIL="build")
        summary = summary_of(output)
        self.assertEqual(list(summary), TEST_SH_STAGES, output)
        self.assertEqual(summary["build"][0], "failed")
        for name in ("unit", "tools", "bench", "linux", "linux-pulse", "linux-net", "linux-qt",
                     "linux-gui",
                     "linux-wayland", "package", "exe", "wine"):
            self.assertEqual(summary[name], ("skipped", "needs build, which failed"), name)
        for name in ("linux-package", "packages-windows-files", "packages-windows"):
            self.assertEqual(summary[name], ("skipped", "needs package, which skipped"), name)
        for name in ("install-deps", "sanitize", "fuzz"):
            self.assertEqual(summary[name][0], "passed", name)
        self.assertNotIn("ran ctest", output)
        self.assertNotIn("ran bench-smoke.sh", output)
        self.assertNotEqual(status, 0)

    def test_all_passing_exits_zero(self):
        status, output = self.run_test_sh()
        summary = summary_of(output)
        self.assertEqual(list(summary), TEST_SH_STAGES, output)
        self.assertIn("\nran bench-smoke.sh \n", output)
        wine_ran = summary["wine"][0] == "passed"
        # Where no Wine loader runs at all, the wine stage fails by design.
        self.assertEqual(status, 0 if wine_ran else 1, output)


# A benchmark program: says how it was run, writes Google Benchmark's JSON
# results where --benchmark_out names, and fails (FAIL), writes no case
# (EMPTY) or one stopped by its own checks (STOPPED) when named there.
BENCHMARK_STAND_IN = """#!/bin/sh
name=$(basename "$0")
echo "ran $name $*"
out=
for argument in "$@"; do
  case $argument in --benchmark_out=*) out=${argument#--benchmark_out=} ;; esac
done
named() { case " $1 " in *" $name "*) return 0 ;; esac; return 1; }
named "${FAIL:-}" && exit 3
[ -n "$out" ] || exit 0
if named "${EMPTY:-}"; then
  echo '{"benchmarks": []}' >"$out"
elif named "${STOPPED:-}"; then
  echo '{"benchmarks": [{"run_name": "Tick/1", "error_occurred": true,' \
    '"error_message": "not in the state to be measured"}]}' >"$out"
else
  echo '{"benchmarks": [{"run_name": "Tick/1", "real_time": 1.0}]}' >"$out"
fi
"""


class BenchSmoke(unittest.TestCase):
    """tools/bench-smoke.sh in a sandbox whose cmake, tools/bench.sh and
    benchmark programs are stand-ins."""

    PROGRAMS = {"orvane_bench": "bench", "orvane_native_bench": "bench/native",
                "orvane_loss_bench": "bench", "orvane_reset_bench": "bench",
                "orvane_formats_bench": "bench"}

    def setUp(self):
        self.sandbox = Path(tempfile.mkdtemp(prefix="orvane-bench-smoke-"))
        self.addCleanup(shutil.rmtree, self.sandbox, ignore_errors=True)
        tools = self.sandbox / "tools"
        tools.mkdir()
        shutil.copy(REPO / "tools" / "bench-smoke.sh", tools)
        # The figures' report fails when FAIL names bench.
        executable(tools / "bench.sh", 'echo "ran bench.sh $*"\n'
                   'case " ${FAIL:-} " in *" bench "*) exit 4 ;; esac\n')
        build = self.sandbox / "build" / "native"
        for program, folder in self.PROGRAMS.items():
            (build / folder).mkdir(parents=True, exist_ok=True)
            executable(build / folder / program, BENCHMARK_STAND_IN)
        (build / "CMakeCache.txt").write_text("")
        bin_dir = self.sandbox / "bin"
        bin_dir.mkdir()
        executable(bin_dir / "cmake", '#!/bin/sh\necho "ran cmake $*"\n'
                   'case " ${FAIL:-} " in *" cmake "*) exit 2 ;; esac\n')
        self.env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")

    def test_table(self):
        everything = set(self.PROGRAMS) | {"bench.sh"}
        cases = [  # (what, environment, status, what must have run, names in the failure line)
            ("all run", {}, 0, everything, []),
            ("a case stopped by its own checks", {"STOPPED": "orvane_bench"}, 1, everything,
             ["orvane_bench's cases"]),
            ("a native case stopped", {"STOPPED": "orvane_native_bench"}, 1, everything,
             ["orvane_native_bench's cases"]),
            ("a program that runs no case", {"EMPTY": "orvane_native_bench"}, 1, everything,
             ["orvane_native_bench's cases"]),
            ("a benchmark program that fails", {"FAIL": "orvane_bench"}, 1,
             everything - {"bench.sh"}, ["orvane_bench"]),
            ("the loss benchmark failing its checks", {"FAIL": "orvane_loss_bench"}, 1,
             everything, ["orvane_loss_bench"]),
            ("the reset benchmark failing its checks", {"FAIL": "orvane_reset_bench"}, 1,
             everything, ["orvane_reset_bench"]),
            ("the save types' benchmark failing its checks", {"FAIL": "orvane_formats_bench"}, 1,
             everything, ["orvane_formats_bench"]),
            ("a figure the report needs missing", {"FAIL": "bench"}, 1, everything,
             ["tools/bench.sh --report"]),
            ("a program that does not build", {"FAIL": "cmake"}, 1, set(), []),
        ]
        for what, env, status, ran, failed in cases:
            with self.subTest(what):
                result = subprocess.run(["bash", str(self.sandbox / "tools" / "bench-smoke.sh")],
                                        env=dict(self.env, **env), stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, timeout=60, check=False)
                output = result.stdout.decode()
                self.assertEqual(result.returncode, status, output)
                for program in everything:
                    self.assertEqual(f"ran {program} " in output, program in ran,
                                     f"{program}: {output}")
                if status == 0:
                    self.assertNotIn("FAILED", output)
                elif failed:
                    self.assertIn(f"\nBenchmarks FAILED: {' '.join(failed)}\n", output)

    def test_each_program_runs_briefly(self):
        result = subprocess.run(["bash", str(self.sandbox / "tools" / "bench-smoke.sh")],
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=60, check=False)
        output = result.stdout.decode()
        self.assertEqual(result.returncode, 0, output)
        self.assertRegex(output, r"ran cmake --build --preset native .*--target orvane_bench "
                         r"orvane_native_bench orvane_loss_bench orvane_reset_bench "
                         r"orvane_formats_bench\n")
        for program in ("orvane_bench", "orvane_native_bench"):
            self.assertRegex(output, rf"\nran {program} --benchmark_min_time=0\.001 ")
        self.assertIn("\nran orvane_reset_bench --fake-files-only\n", output)
        self.assertIn("\nran orvane_formats_bench --minutes 1\n", output)
        self.assertRegex(output, r"\nran bench.sh --report \S+/orvane_bench\.json\n")


if __name__ == "__main__":
    unittest.main()
