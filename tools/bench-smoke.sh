#!/usr/bin/env bash
# The test command's bench stage: every benchmark program of the native
# build run once, briefly, so that one that no longer builds, crashes, or
# stops at its own checks fails the stage. No figure is judged; the
# figures are tools/bench.sh's, from a Release build and longer runs.
#   - orvane_bench and orvane_native_bench (Google Benchmark): a millisecond
#     of each case, or the iterations a case fixes for itself; any case
#     stopped by SkipWithError fails, and orvane_bench's results must still
#     give every figure tools/bench.sh prints (bash tools/bench.sh --report).
#   - orvane_loss_bench, whole (a fraction of a second).
#   - orvane_reset_bench --fake-files-only: the stalled write without the
#     real folder's saves, whose time is the disk's.
#   - orvane_formats_bench --minutes 1: the three save types of a minute
#     (two hours when measuring).
# The native build's own programs are used (the build stage has built
# them); the build here only makes sure, and fails if one is missing.
set -uo pipefail
cd "$(dirname "$0")/.."
build=build/native
programs=(orvane_bench orvane_native_bench orvane_loss_bench orvane_reset_bench
  orvane_formats_bench)

[ -f "$build/CMakeCache.txt" ] || cmake --preset native >/dev/null || exit 1
cmake --build --preset native -j "$(nproc)" --target "${programs[@]}" || exit 1

results=$(mktemp -d "${TMPDIR:-/tmp}/orvane-bench.XXXXXX")
trap 'rm -rf "$results"' EXIT
failed=()

# Runs a command; a non-zero status is recorded under the given name.
run() {
  local name=$1 status=0
  shift
  printf '\n--- %s\n' "$*"
  "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $name (exit status $status)"
    failed+=("$name")
  fi
}

# A Google Benchmark program's JSON results: at least one case, none stopped.
cases_ran() {
  python3 - "$1" <<'PY'
import json
import sys

cases = json.load(open(sys.argv[1]))["benchmarks"]
if not cases:
    sys.exit("no case ran")
stopped = [c for c in cases if c.get("error_occurred")]
for c in stopped:
    print(f"{c['run_name']}: stopped with an error: {c.get('error_message')}")
sys.exit(1 if stopped else 0)
PY
}

for path in "$build/bench/orvane_bench" "$build/bench/native/orvane_native_bench"; do
  json="$results/$(basename "$path").json"
  run "$(basename "$path")" "$path" --benchmark_min_time=0.001 \
    --benchmark_out="$json" --benchmark_out_format=json
  [ -s "$json" ] && run "$(basename "$path")'s cases" cases_ran "$json"
done
[ -s "$results/orvane_bench.json" ] &&
  run "tools/bench.sh --report" bash tools/bench.sh --report "$results/orvane_bench.json"
run orvane_loss_bench "$build/bench/orvane_loss_bench"
run orvane_reset_bench "$build/bench/orvane_reset_bench" --fake-files-only
run orvane_formats_bench "$build/bench/orvane_formats_bench" --minutes 1

if [ "${#failed[@]}" -ne 0 ]; then
  printf '\nBenchmarks FAILED: %s\n' "${failed[*]}"
  exit 1
fi
printf '\nEvery benchmark ran.\n'
