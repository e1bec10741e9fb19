#!/usr/bin/env bash
# Builds the benchmarks for Release, runs them once (three repetitions of
# each, the median kept) and prints the figures the history's speed goals
# are judged by: the stretch binning's share of the plain binning's time,
# one tick's own work, and the summaries' share of the recording's memory.
# Extra arguments go to the benchmark program.
#
# bash tools/bench.sh --report RESULTS only prints those figures from a
# results file of orvane_bench (--benchmark_out, JSON). The test command's
# bench stage (tools/bench-smoke.sh) reads its brief run so, so a case the
# figures need cannot vanish or stop unnoticed.
#
# bash tools/bench.sh --reset [VERSION] instead measures how long RESET and
# EXIT keep the user-interface thread while a two-hour recording is being
# saved (orvane_reset_bench), built from this tree and from VERSION (a git
# revision, by default the last one whose RESET waited for the save), the
# two run in turn three times on a disk-backed folder under
# ${ORVANE_BENCH_DIR:-/var/tmp}; it prints the median and the largest of
# each, before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench

# The figures from orvane_bench's results: each case's median, or its one
# run; a case missing, or stopped by its own checks, ends it with status 1.
report() {
  python3 - "$1" <<'PY'
import json
import sys

runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name", "median") == "median":
        runs[b["run_name"]] = b

def run(name):
    if name not in runs:
        sys.exit(f"{name}: not among the results")
    b = runs[name]
    if b.get("error_occurred"):
        sys.exit(f"{name}: {b.get('error_message')}")
    return b

def micros(name):
    b = run(name)
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale

print()
print("Whole-recording binning, stretch summaries against sample by sample")
print("(goal at 120 min: under 1 %):")
for minutes in (5, 15, 120):
    plain = micros(f"PlainBinning/{minutes}")
    fast = micros(f"StretchBinning/{minutes}")
    print(f"  {minutes:3d} min: {fast:9.1f} us / {plain:10.1f} us = {100 * fast / plain:.4f} %")
print("One tick's own work: block taken, level bar, history drawn on (goal: under 50 us):")
cases = ((1, 1, "fake raster"), (1, 0, "no pixels"),
         (0, 1, "fake raster, no summaries"), (0, 0, "no pixels, no summaries"))
for summaries, raster, what in cases:
    name = f"TickWork/summaries:{summaries}/raster:{raster}/manual_time"
    print(f"  {what + ':':27s} {micros(name):7.1f} us")
print(f"  whole timer tick on the fake raster: {micros('WholeTimerTick/manual_time'):.1f} us")
print("The same tick drawn on scaled screens, beside the tick at 1 (goal at 2: at most 2x):")
one = micros("TickAtScale/width:642/height:352/manual_time")
for width, height, what in ((642, 352, "1"), (963, 528, "1.5"), (1284, 704, "2"),
                            (918, 553, "144 dpi dialog")):
    t = micros(f"TickAtScale/width:{width}/height:{height}/manual_time")
    print(f"  {what + ':':16s} {t:7.1f} us = {t / one:.2f}x")
print("Summaries' memory beside the recording buffer (goal: under 1 %):")
for minutes in (5, 15, 120):
    b = run(f"SummaryMemory/{minutes}/iterations:1")
    print(f"  {minutes:3d} min: {b['summary_bytes']:.0f} of {b['buffer_bytes']:.0f} bytes"
          f" = {b['summary_percent']:.3f} %")
PY
}

if [[ "${1:-}" == "--reset" ]]; then
  baseline=${2:-a278573}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target orvane_reset_bench -j 2
  # The earlier version's sources with this tree's measuring program.
  old="$build/reset-baseline"
  rm -rf "$old/src"
  mkdir -p "$old/src"
  git archive "$baseline" | tar -x -C "$old/src"
  cp bench/CMakeLists.txt bench/ResetDuringSave.cpp "$old/src/bench/"
  cmake -S "$old/src" -B "$old/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$old/build" --target orvane_reset_bench -j 2
  folder=$(mktemp -d "${ORVANE_BENCH_DIR:-/var/tmp}/orvane-reset-XXXXXX")
  trap 'rm -rf "$folder"' EXIT
  echo "Saving into $folder, on $(stat -f -c %T "$folder") ($(df --output=source "$folder" | tail -1))"
  : >"$old/before.tsv"
  : >"$old/after.tsv"
  for _ in 1 2 3; do
    "$old/build/bench/orvane_reset_bench" --folder "$folder" >>"$old/before.tsv"
    "$build/bench/orvane_reset_bench" --folder "$folder" >>"$old/after.tsv"
  done
  python3 - "$old/before.tsv" "$old/after.tsv" "$baseline" <<'PY'
import statistics
import sys

def load(path):
    runs = {}
    for line in open(path):
        where, what, ms = line.rstrip("\n").split("\t")
        runs.setdefault((where, what), []).append(float(ms))
    return runs

before, after = load(sys.argv[1]), load(sys.argv[2])
print()
print(f"Time on the user-interface thread during a save of two hours (317.5 MB), ms,")
print(f"median / largest of {max(len(v) for v in after.values())} (before: {sys.argv[3]}):")
print(f"  {'where':40s} {'what':20s} {'before':>19s} {'after':>17s}")
for key in after:
    b = before.get(key, [])
    a = after[key]
    old = f"{statistics.median(b):8.1f} / {max(b):8.1f}" if b else " " * 19
    print(f"  {key[0]:40s} {key[1]:20s} {old} {statistics.median(a):7.1f} / {max(a):7.1f}")
PY
  exit 0
fi
if [[ "${1:-}" == "--report" ]]; then
  report "$2"
  exit 0
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target orvane_bench -j 2
"$build/bench/orvane_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$build/results.json" --benchmark_out_format=json "$@"
report "$build/results.json"
