#!/usr/bin/env bash
# Builds the unit tests with clang's sanitizers and runs them, stopping at
# the first error any sanitizer finds:
#   asan  every unit test under AddressSanitizer and UndefinedBehaviorSanitizer
#   tsan  the tests whose wave-in device delivers from a thread of its own
#         (names matching Thread or Soak) under ThreadSanitizer, with the
#         suppressions in tools/tsan-suppressions.txt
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
