#!/usr/bin/env bash
# Builds the tests with clang's sanitizers and runs them, stopping at the
# first error any sanitizer finds:
#   asan        every unit test under AddressSanitizer and
#               UndefinedBehaviorSanitizer
#   tsan        the unit tests whose wave-in device delivers from a thread
#               of its own (names matching Thread or Soak) under
#               ThreadSanitizer, with the suppressions in
#               tools/tsan-suppressions.txt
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
