#!/usr/bin/env bash
# Builds Orvane's packages into build/packages (the native build's
# ORVANE_PACKAGES_DIR), named after the project's version:
#   orvane_<version>-<revision>_<arch>.deb   the native Linux program, for Debian
#   Orvane-<version>-win32-setup.exe         per-user installers of the two
#   Orvane-<version>-win64-setup.exe         Windows builds (NSIS)
#   Orvane-<version>-win32.zip               the same builds, portable
#   Orvane-<version>-win64.zip
#
#   bash tools/package.sh [deb] [windows]    (both when none is named)
#
# It installs what is missing, builds what it packs (the presets native,
# windows and windows-x64) and prints the path of each package. The
# checks are tests: ctest --preset native -L '^linux-package$' (lintian,
# the desktop entry, the AppStream metadata, install and removal in a
# throwaway Debian root) and -L '^packages-windows' (the installers under
# Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

want_deb=0 want_windows=0
[ $# -eq 0 ] && set -- deb windows
for part in "$@"; do
  case "$part" in
    deb) want_deb=1 ;;
    windows) want_windows=1 ;;
    *) echo "usage: bash tools/package.sh [deb] [windows]" >&2; exit 2 ;;
  esac
done

bash tools/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" \
  --target orvane orvane_hicolor orvane_packaging_files >/dev/null
# shellcheck source=/dev/null
source build/native/packaging/package.env
out=$ORVANE_PACKAGES_DIR
mkdir -p "$out"
# File times inside the packages: the release's, not the build's.
# shellcheck source=/dev/null
SOURCE_DATE_EPOCH=$(source packaging/project.env && date -u -d "$ORVANE_RELEASE_DATE 12:00" +%s)
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_deb() {
  local root=$work/deb
  DESTDIR=$root cmake --install build/native --prefix /usr --component orvane >/dev/null
  DESTDIR=$root cmake --install build/native --prefix /usr --component debian >/dev/null
  # As dh_strip does for a program.
  strip --remove-section=.comment --remove-section=.note "$root/usr/bin/orvane"
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod 0644 {} +
  chmod 0755 "$root/usr/bin/orvane"

  # The libraries the program links, as dpkg-shlibdeps finds them (it reads
  # a debian/control); the fonts it opens by file name are in the template.
  mkdir -p "$work/shlibs/debian"
  printf 'Source: orvane\n\nPackage: orvane\nArchitecture: any\n' >"$work/shlibs/debian/control"
  local shlibs
  shlibs=$(cd "$work/shlibs" && dpkg-shlibdeps -O -e"$root/usr/bin/orvane" 2>/dev/null \
    | sed -n 's/^shlibs:Depends=//p')
  [ -n "$shlibs" ] || { echo "dpkg-shlibdeps found no libraries for orvane" >&2; exit 1; }
  local size
  size=$(du -s -k --apparent-size "$root/usr" | cut -f1)

  mkdir -p "$root/DEBIAN"
  sed -e "s/%ARCH%/$ORVANE_DEB_ARCH/" -e "s/%INSTALLED_SIZE%/$size/" \
      -e "s/%SHLIBS_DEPENDS%/$shlibs/" \
      "$ORVANE_PACKAGING_FILES/debian/control.in" >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
  rm -f "$out"/orvane_*.deb
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$ORVANE_DEB_FILE" >/dev/null
  echo "$out/$ORVANE_DEB_FILE"
}

build_windows() {
  local preset arch exe
  for preset in windows windows-x64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
  done
  rm -f "$out"/Orvane-*-setup.exe "$out"/Orvane-*.zip
  for arch in win32 win64; do
    if [ "$arch" = win32 ]; then exe=build/windows/Orvane.exe; else exe=build/windows-x64/Orvane.exe; fi
    bash packaging/windows/make-installer.sh build/native/packaging/package.env "$arch" \
      "$ORVANE_VERSION" "$repo/$exe" "$out/Orvane-$ORVANE_VERSION-$arch-setup.exe"
    echo "$out/Orvane-$ORVANE_VERSION-$arch-setup.exe"

    local portable=$work/$arch
    mkdir -p "$portable"
    cp "$exe" "$portable/Orvane.exe"
    cp "$ORVANE_PACKAGING_FILES/windows/LICENSE.txt" "$ORVANE_PACKAGING_FILES/windows/README.txt" \
      "$portable/"
    # The licences of the libraries linked into Orvane.exe, from its build.
    cp "$(dirname "$exe")"/licenses/LICENSE-*.txt "$portable/"
    touch --date="@$SOURCE_DATE_EPOCH" "$portable"/*
    (cd "$portable" && TZ=UTC zip -q -X -9 "$out/Orvane-$ORVANE_VERSION-$arch.zip" \
      Orvane.exe LICENSE.txt README.txt LICENSE-*.txt)
    echo "$out/Orvane-$ORVANE_VERSION-$arch.zip"
  done
}

if [ $want_deb = 1 ]; then build_deb; fi
if [ $want_windows = 1 ]; then build_windows; fi
