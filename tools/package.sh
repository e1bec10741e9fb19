#!/usr/bin/env bash
# Builds the native Linux Orvane and packs it as a Debian package with
# CPack: the program, its desktop entry and its icon, depending on the
# libraries, fonts and sound server it needs at run time. Prints the path
# of the .deb. ORVANE_BUILD_DIR chooses the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${ORVANE_BUILD_DIR:-build/native}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target orvane -j "$(nproc)"
out="$build/package"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$PWD/package" >/dev/null)
deb=$(ls -t "$out"/orvane_*.deb | head -n 1)
dpkg-deb --info "$deb" | sed -n 's/^ *\(Package\|Version\|Depends\|Recommends\):/\1:/p'
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -v '/$'
echo "$deb"
