#!/usr/bin/env bash
# Builds the tests with clang's sanitizers and runs them, stopping at the
# first error any sanitizer finds:
#   asan        every unit test under AddressSanitizer and
#               UndefinedBehaviorSanitizer
#   tsan        every unit test under ThreadSanitizer (devices that deliver
#               from threads of their own, saves and reopening attempts on
#               workers), with no suppression (tools/tsan-suppressions.txt
#               stays empty)
#   tsan-pulse  the PulseAudio capture and tone tests (label linux-pulse),
#               each against a private sound server, under ThreadSanitizer;
#               only races inside libpulse, which is not instrumented, are
#               suppressed (tools/tsan-libpulse-suppressions.txt); one at a
#               time, as in the linux-pulse stage
# The presets are in CMakePresets.json; the build trees are build/asan and
# build/tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for preset in asan tsan; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
echo "== tsan-pulse"
ctest --preset tsan-pulse
