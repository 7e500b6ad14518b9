#!/usr/bin/env bash
# Runs a Windows test program under Wine with the test environment: a 32-bit
# prefix and an X display of its own, no Mono/Gecko prompts, pinned zone and
# locale. Test programs can therefore run side by side and none sees the
# preferences, files or windows another left behind.
#
#   wine-run.sh <program.exe> [arguments...]
#
# The prefix is build/wineprefixes/<name> (name: TAVRIN_TEST_NAME, else the
# program's), copied afresh from the template prefix build/wineprefix-template
# that the first run makes (wineboot once, under a lock), and removed again
# when the program passes (TAVRIN_KEEP_PREFIX=1 keeps it); a failed run's
# prefix stays for a look. TAVRIN_WINEPREFIX names a prefix to use as it is
# instead (made when missing, never removed).
# The display is a private Xvfb (with-display.sh) unless TAVRIN_TEST_DISPLAY=1
# says that DISPLAY is already this run's own (two programs on one display).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${TAVRIN_BUILD:-$PWD}

if [ "${TAVRIN_TEST_DISPLAY:-}" != 1 ] || [ -z "${DISPLAY:-}" ]; then
  exec "$here/with-display.sh" "$0" "$@"
fi

export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d${TAVRIN_WINEDLLOVERRIDES:+;$TAVRIN_WINEDLLOVERRIDES}"
export TZ=${TZ:-America/New_York}
export LANG=${TAVRIN_LANG:-en_US.UTF-8}

prog=$1; shift

# A prefix that wineboot has finished, marked with the Wine version that made it.
make_prefix() {   # make_prefix <folder>
  local dir=$1 version
  version=$(wine --version)
  [ "$(cat "$dir/.tavrin-ready" 2>/dev/null)" = "$version" ] && return 0
  mkdir -p "$(dirname "$dir")"
  (
    flock 9
    if [ "$(cat "$dir/.tavrin-ready" 2>/dev/null)" != "$version" ]; then
      rm -rf "$dir"
      mkdir -p "$dir"
      WINEPREFIX=$dir wineboot -i >/dev/null 2>&1 || true
      WINEPREFIX=$dir wineserver -w
      [ -f "$dir/system.reg" ] || { echo "wine-run.sh: wineboot made no prefix in $dir" >&2; exit 1; }
      # Wine links Desktop, Documents, Music... to the Linux home folder: made
      # folders of the prefix, so what one program saves there no other sees.
      local link
      for link in "$dir"/drive_c/users/*/*; do
        if [ -L "$link" ]; then rm "$link" && mkdir "$link"; fi
      done
      echo "$version" >"$dir/.tavrin-ready"
    fi
  ) 9>"$dir.lock"
}

own_prefix=0
if [ -n "${TAVRIN_WINEPREFIX:-}" ]; then
  export WINEPREFIX=$TAVRIN_WINEPREFIX
  make_prefix "$WINEPREFIX"
else
  name=${TAVRIN_TEST_NAME:-$(basename "$prog" .exe)}
  template=$build/wineprefix-template
  make_prefix "$template"
  export WINEPREFIX=$build/wineprefixes/$name
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  # A copy of everything but the system folder's 500 MB of Wine's own
  # libraries, which nothing writes: those are hard links to the template's.
  tar -C "$template" --exclude=./drive_c/windows/system32 -cf - . | tar -C "$WINEPREFIX" -xf -
  cp -al "$template/drive_c/windows/system32" "$WINEPREFIX/drive_c/windows/"
  own_prefix=1
fi

# The exit code is the program's.
rc=0
wine "$prog" "$@" || rc=$?
# Nothing the test started (a help viewer, a program run by an alarm) may
# outlive it and hold the test's output open.
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
if [ $own_prefix = 1 ] && [ $rc = 0 ] && [ "${TAVRIN_KEEP_PREFIX:-0}" != 1 ]; then
  rm -rf "$WINEPREFIX"
fi
exit $rc
