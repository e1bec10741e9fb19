#!/usr/bin/env bash
# Runs every test: the unit tests of the core, a brief run of each
# benchmark, the native Linux program (its services, its window, the
# program itself and its package), the resources of both Orvane.exe
# builds, then each Orvane.exe this machine can run under
# Wine, then the sanitizers and the fuzzers. Installs what is missing first.
# Every stage runs even when an earlier one failed, except those that need
# a stage that did not pass; the output ends with one line per stage
# (tools/stages.sh), and the exit status is 1 when any failed.
#   ORVANE_NO_32BIT=1  test as on a machine that cannot run 32-bit code
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/stages.sh
source tools/wine-builds.sh

package_quietly() {
  bash tools/package.sh >/dev/null
}

wine_tests() {
  echo "Wine tests: $WINE_BUILDS_WHY."
  if [ -z "$WINE_BUILDS" ]; then
    echo "No Wine test could run; install wine64 (and wine32:i386 where 32-bit code runs)." >&2
    return 1
  fi
  local labels
  labels=$(printf '%s|' $WINE_BUILDS)
  ctest --preset native -L "^wine-(${labels%|})\$" --no-tests=error
}

# Each Windows installer where this machine runs its bitness, and one build
# installed over the other where it runs both.
windows_package_tests() {
  [ -n "$WINE_BUILDS" ] || { echo "No Wine to run the installers in." >&2; return 1; }
  local labels
  labels=$(printf '%s|' $WINE_BUILDS)
  [ "$WINE_BUILDS" = "i686 x86_64" ] && labels="${labels}cross|"
  ctest --preset native -L "^packages-windows-(${labels%|})\$" --no-tests=error
}

stage install-deps bash tools/install-deps.sh
stage build bash tools/build.sh
stage --needs build unit ctest --preset native -L unit -j "$(nproc)"
# The test command's own stage handling, with stand-ins for every tool.
stage --needs build tools ctest --preset native -L '^tools$' --no-tests=error
# Every benchmark program once, briefly, no figure judged: one that no
# longer builds, runs or passes its own checks fails here.
stage --needs build bench bash tools/bench-smoke.sh
# The Linux backend: raster text, settings file, clock and heap; then capture
# and tones against private PulseAudio daemons of the tests' own.
stage --needs build linux ctest --preset native -L '^linux$' -j "$(nproc)" --no-tests=error
stage --needs build linux-pulse ctest --preset native -L '^linux-pulse$' --no-tests=error
# The network view's server over the loopback network, hostile clients included.
stage --needs build linux-net ctest --preset native -L '^linux-net$' --no-tests=error
# The native Linux window: layout tables, key mapping and the Qt backend in
# process on Qt's offscreen platform; the built orvane on private Xvfb
# displays and with none, then on private weston compositors (Wayland);
# then its Debian package, built, checked and started unpacked.
stage --needs build linux-qt ctest --preset native -L '^linux-qt$' --no-tests=error
stage --needs build linux-gui ctest --preset native -L '^linux-gui$' --no-tests=error
# The built orvane on weston: headless, and on its x11 backend inside Xvfb.
stage --needs build linux-wayland ctest --preset native -L '^linux-wayland$' --no-tests=error
stage --needs build package package_quietly
stage --needs package linux-package ctest --preset native -L '^linux-package$' --no-tests=error
stage --needs build exe ctest --preset native -L '^exe$'
wine_builds_detect
stage --needs build wine wine_tests
stage --needs package packages-windows-files \
  ctest --preset native -L '^packages-windows-files$' --no-tests=error
stage --needs package packages-windows windows_package_tests
# Then the unit tests under the sanitizers, and the fuzz targets for a while;
# each builds a tree of its own.
stage sanitize bash tools/sanitize.sh
stage fuzz bash tools/fuzz.sh

stages_summary
status=$?
if [ "${STAGE_RESULT[wine]}" = skipped ]; then
  echo "Wine tests did not run (${STAGE_NOTE[wine]}); this machine can test $WINE_BUILDS_WHY."
else
  echo "Wine tests ran on $WINE_BUILDS_WHY."
fi
exit "$status"
