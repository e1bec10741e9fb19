#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# the machine lacks. Safe to run again: it does nothing when all is there.
set -euo pipefail

packages=(
  cmake g++ make python3 googletest libgtest-dev libgmock-dev libbenchmark-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine32:i386 wine64 xvfb xdotool x11-utils imagemagick
  pulseaudio pulseaudio-utils sox fonts-ipafont-gothic fonts-liberation2
  # PipeWire with its PulseAudio server, for the linux-pulse tests.
  pipewire pipewire-pulse wireplumber dbus-daemon
  pkg-config libfreetype-dev libpulse-dev
  clang libclang-rt-dev llvm
  qt6-base-dev libx11-dev libxtst-dev libxcb1-dev libxcb-shm0-dev dpkg-dev
  # The encoders of the saves: the native libraries, the tools the round-trip tests
  # decode with, and what builds the Windows builds' own from Debian's sources.
  libflac-dev libogg-dev libopus-dev libopusenc-dev flac opus-tools autoconf automake libtool
  # The native program on Wayland: a compositor and Qt's plugin for it (label linux-wayland).
  weston qt6-wayland
  # The icon's renderer (tools/make_icon.py).
  librsvg2-bin
  # The network view: its server's and QR code's libraries; a browser and a
  # QR code reader for its tests (labels linux-net and linux-gui).
  libboost-dev libqrcodegencpp-dev chromium zbar-tools curl
  # The packages and their checks (tools/package.sh, labels linux-package and packages-windows).
  nsis zip lintian appstream desktop-file-utils mmdebstrap
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
echo "Installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
