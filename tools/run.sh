#!/usr/bin/env bash
# Starts Orvane. By default it builds and starts the native Linux program
# (Qt window, PulseAudio or PipeWire sound); with --windows it builds
# Orvane.exe and starts it under Wine instead: the 32-bit build, or the
# x86-64 one where this machine cannot run 32-bit code (ORVANE_NO_32BIT=1
# chooses it anyway). Either way it first installs what is missing, and with
# no display it starts a private Xvfb one and says where.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display that opens, a private Xvfb one on a number Xvfb itself
# picks as free, ended with this script (so when Orvane ends).
start_display_if_none() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then return; fi
  if [ -n "${DISPLAY:-}" ]; then
    if xdpyinfo >/dev/null 2>&1; then return; fi
    echo "The display $DISPLAY does not open."
  fi
  local number_file
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true; [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true' EXIT
  # Xvfb writes its number and a newline once it accepts connections.
  local deadline=$((SECONDS + 30))
  until [ -s "$number_file" ] && [ -z "$(tail -c 1 "$number_file")" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$number_file"
      echo "Xvfb did not start a display; install it with: bash tools/install-deps.sh" >&2
      exit 1
    fi
    sleep 0.05
  done
  export DISPLAY=":$(cat "$number_file")"
  rm -f "$number_file"
  echo "No display: Orvane runs on the virtual display $DISPLAY (screenshot: DISPLAY=$DISPLAY import -window root shot.png)."
}

run_native() {
  bash tools/install-deps.sh
  local build=${ORVANE_BUILD_DIR:-build/native}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target orvane -j "$(nproc)"
  start_display_if_none
  # Without a sound server there is no microphone; a desktop has one
  # already, a bare machine gets the user's own PulseAudio daemon.
  if ! pactl info >/dev/null 2>&1; then
    if pulseaudio --start --exit-idle-time=-1 >/dev/null 2>&1; then
      echo "No sound server was running: started PulseAudio (pulseaudio --kill ends it)."
    fi
  fi
  echo "Starting the native $build/platform/qt/orvane."
  "$build/platform/qt/orvane"
}

run_windows() {
  source tools/wine-builds.sh
  bash tools/install-deps.sh

  wine_builds_detect
  local preset loader winearch prefix_name
  case "$WINE_BUILDS" in
    i686*) preset=windows loader=$WINE32_LOADER winearch=win32 prefix_name=orvane-wine ;;
    x86_64) preset=windows-x64 loader=$WINE64_LOADER winearch=win64 prefix_name=orvane-wine64 ;;
    *) echo "Orvane.exe cannot run here under Wine: $WINE_BUILDS_WHY." >&2; exit 1 ;;
  esac
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
  local exe=build/$preset/Orvane.exe
  echo "Starting the $([ "$preset" = windows ] && echo 32-bit || echo x86-64) $exe; Wine can run $WINE_BUILDS_WHY."

  # Each bitness keeps a prefix of its own: a 64-bit loader cannot use a
  # 32-bit prefix.
  export WINEPREFIX="${WINEPREFIX:-$HOME/.local/share/$prefix_name}"
  export WINEARCH=$winearch WINELOADER=$loader WINEDEBUG=-all
  # Orvane needs neither Mono nor Gecko: no installer prompts on a new prefix.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  start_display_if_none
  # A prefix whose first boot was interrupted is booted again.
  if [ ! -f "$WINEPREFIX/.orvane-ready" ]; then
    echo "Preparing the Wine prefix $WINEPREFIX (the first time takes a minute)..."
    "$loader" wineboot -i >/dev/null 2>&1
    touch "$WINEPREFIX/.orvane-ready"
  fi
  # The dialog's Japanese gothic face maps to the metric-compatible IPA
  # Gothic, and the digits' Arial to the metric-compatible Liberation Sans,
  # so that the window looks as it does on Windows.
  local fonts='HKCU\Software\Wine\Fonts\Replacements'
  "$loader" reg add "$fonts" /v 'ＭＳ ゴシック' /t REG_SZ /d IPAGothic /f >/dev/null 2>&1
  "$loader" reg add "$fonts" /v Arial /t REG_SZ /d 'Liberation Sans' /f >/dev/null 2>&1
  "$loader" "$exe"
}

case "${1:-}" in
  --windows) run_windows ;;
  "") run_native ;;
  *) echo "usage: bash tools/run.sh [--windows]" >&2; exit 2 ;;
esac
