# Sourced by tools/test.sh and tools/run.sh: decides which Orvane.exe builds
# this machine can run under Wine.
#
# Sets WINE_BUILDS to the runnable builds, best first ("i686 x86_64",
# "x86_64" or empty) and WINE_BUILDS_WHY to one plain sentence saying why.
# Some kernels cannot run 32-bit programs at all (the 32-bit Wine loader then
# fails with "Exec format error"); ORVANE_NO_32BIT=1 takes that path on any
# machine, to try it where 32-bit code does run.

WINE32_LOADER=/usr/lib/wine/wine
WINE64_LOADER=/usr/lib/wine/wine64

# Prints nothing and succeeds when the loader starts; otherwise prints why not.
wine_loader_fails() {
  local loader=$1 output
  if [ ! -x "$loader" ]; then
    echo "$loader is not installed"
    return 0
  fi
  if output=$("$loader" --version 2>&1); then
    return 1
  fi
  # bash names itself before an exec failure; keep only the system's words.
  echo "$loader: $(echo "${output:-no output}" | head -n 1 | sed 's/^.*line [0-9]*: [^:]*: //')"
}

wine_builds_detect() {
  local why32 why64
  WINE_BUILDS=
  if [ "${ORVANE_NO_32BIT:-0}" = 1 ]; then
    why32="ORVANE_NO_32BIT=1 treats this machine as one that cannot run 32-bit code"
  elif why32=$(wine_loader_fails "$WINE32_LOADER"); then
    case "$why32" in
      *"Exec format error"*) why32="this kernel cannot run 32-bit programs ($why32)" ;;
    esac
  else
    why32=
    WINE_BUILDS=i686
  fi
  if why64=$(wine_loader_fails "$WINE64_LOADER"); then
    :
  else
    why64=
    WINE_BUILDS="${WINE_BUILDS:+$WINE_BUILDS }x86_64"
  fi
  case "$WINE_BUILDS" in
    "i686 x86_64") WINE_BUILDS_WHY="both builds, the 32-bit and the x86-64 Orvane.exe: this machine runs both Wine loaders" ;;
    x86_64) WINE_BUILDS_WHY="the x86-64 Orvane.exe only, not the 32-bit one: $why32" ;;
    i686) WINE_BUILDS_WHY="the 32-bit Orvane.exe only, not the x86-64 one: $why64" ;;
    *) WINE_BUILDS_WHY="no build: the 32-bit one because $why32; the x86-64 one because $why64" ;;
  esac
}
