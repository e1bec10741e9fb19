#!/usr/bin/env bash
# Compiles packaging/windows/orvane.nsi into one per-user installer.
#   make-installer.sh PACKAGE_ENV ARCH VERSION EXE OUTFILE
# PACKAGE_ENV is the package.env that packaging/CMakeLists.txt writes into
# the native build (the publisher, the home page, the read-me and licence
# in CRLF); ARCH is win32 or win64; EXE that build's Orvane.exe. VERSION is
# normally the project's (ORVANE_VERSION in PACKAGE_ENV); the installer
# tests build an older one with it to try an upgrade. The licences of the
# libraries linked into the exe come from licenses/ beside it, as its build
# leaves them.
set -euo pipefail
if [ $# -ne 5 ]; then
  echo "usage: $0 PACKAGE_ENV win32|win64 VERSION ORVANE_EXE OUTFILE" >&2
  exit 2
fi
package_env=$1 arch=$2 version=$3 exe=$4 outfile=$5
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$package_env"
[ -f "$exe" ] || { echo "$0: no Orvane.exe at $exe" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/../../tools/make_icon.py" "$work/Orvane.ico"
mkdir -p "$(dirname "$outfile")"
makensis -V2 -NOCD \
  "-DARCH=$arch" "-DVERSION=$version" "-DEXE=$exe" \
  "-DDOCS=$ORVANE_PACKAGING_FILES/windows" "-DLIBDOCS=$(dirname "$exe")/licenses" \
  "-DICON=$work/Orvane.ico" \
  "-DPUBLISHER=$ORVANE_PUBLISHER" "-DHOMEPAGE=$ORVANE_HOMEPAGE" \
  "-DOUTFILE=$outfile" "$here/orvane.nsi"
