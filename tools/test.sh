#!/usr/bin/env bash
# Runs every test: the unit tests of the core, the native Linux program (its
# services, its window, the program itself and its package), the resources
# of both Orvane.exe builds, then each Orvane.exe this machine can run under
# Wine.
# Installs what is missing first.
#   ORVANE_NO_32BIT=1  test as on a machine that cannot run 32-bit code
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/wine-builds.sh
bash tools/install-deps.sh
bash tools/build.sh
ctest --preset native -L unit -j "$(nproc)"
# The Linux backend: raster text, settings file, clock and heap; then capture
# and tones against private PulseAudio daemons of the tests' own.
ctest --preset native -L '^linux$' -j "$(nproc)" --no-tests=error
ctest --preset native -L '^linux-pulse$' --no-tests=error
# The native Linux window: layout tables, key mapping and the Qt backend in
# process on Qt's offscreen platform; the built orvane on private Xvfb
# displays; then its Debian package, built, checked and started unpacked.
ctest --preset native -L '^linux-qt$' --no-tests=error
ctest --preset native -L '^linux-gui$' --no-tests=error
bash tools/package.sh >/dev/null
ctest --preset native -L '^linux-package$' --no-tests=error
ctest --preset native -L '^exe$'

wine_builds_detect
echo "Wine tests: $WINE_BUILDS_WHY."
if [ -z "$WINE_BUILDS" ]; then
  echo "No Wine test could run; install wine64 (and wine32:i386 where 32-bit code runs)." >&2
  exit 1
fi
labels=$(printf '%s|' $WINE_BUILDS)
ctest --preset native -L "^wine-(${labels%|})\$" --no-tests=error

# Then the unit tests under the sanitizers, and the fuzz targets for a while.
bash tools/sanitize.sh
bash tools/fuzz.sh
echo "Wine tests ran on $WINE_BUILDS_WHY."
