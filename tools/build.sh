#!/usr/bin/env bash
# Builds every target: Orvane.exe for 32-bit Windows and for x86-64, and the
# native core with its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
for preset in windows windows-x64 native; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
