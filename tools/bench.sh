#!/usr/bin/env bash
# Builds the benchmarks for Release, runs them once (three repetitions of
# each, the median kept) and prints the figures the history's speed goals
# are judged by: the stretch binning's share of the plain binning's time,
# one tick's own work, and the summaries' share of the recording's memory.
# Extra arguments go to the benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target orvane_bench -j 2
"$build/bench/orvane_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$build/results.json" --benchmark_out_format=json "$@"
python3 - "$build/results.json" <<'PY'
import json
import sys

runs = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name", "median") == "median":
        runs[b["run_name"]] = b

def micros(name):
    b = runs[name]
    if b.get("error_occurred"):
        sys.exit(f"{name}: {b.get('error_message')}")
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
print("Summaries' memory beside the recording buffer (goal: under 1 %):")
for minutes in (5, 15, 120):
    b = runs[f"SummaryMemory/{minutes}/iterations:1"]
    print(f"  {minutes:3d} min: {b['summary_bytes']:.0f} of {b['buffer_bytes']:.0f} bytes"
          f" = {b['summary_percent']:.3f} %")
PY
