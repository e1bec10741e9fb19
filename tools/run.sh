#!/usr/bin/env bash
# Builds Orvane.exe and starts it under Wine. With no X display it starts a
# private Xvfb one and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"
exe=$(find build/windows -name Orvane.exe | head -n 1)

export WINEPREFIX="${WINEPREFIX:-$HOME/.local/share/orvane-wine}"
export WINEARCH=win32 WINEDEBUG=-all
# Orvane needs neither Mono nor Gecko: no installer prompts on a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${DISPLAY:-}" ]; then
  export DISPLAY=:77
  Xvfb "$DISPLAY" -screen 0 1024x768x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; wineserver -k 2>/dev/null || true' EXIT
  echo "No display: Orvane runs on the virtual display $DISPLAY (screenshot: DISPLAY=$DISPLAY import -window root shot.png)."
fi
if [ ! -d "$WINEPREFIX" ]; then
  wineboot -i >/dev/null 2>&1
fi
# The dialog's Japanese gothic face maps to the metric-compatible IPA Gothic.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ ゴシック' /t REG_SZ /d IPAGothic /f >/dev/null 2>&1
wine "$exe"
