#!/usr/bin/env bash
# Runs every test: the unit tests of the core, the resources of Orvane.exe,
# then the real Orvane.exe under Wine. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
ctest --preset native -L unit -j "$(nproc)"
ctest --preset native -L '^exe$'
ctest --preset native -L '^wine$'
# Then the unit tests under the sanitizers, and the fuzz targets for a while.
bash tools/sanitize.sh
bash tools/fuzz.sh
