#!/usr/bin/env bash
# Runs a Windows program under Wine with the test environment: a private
# 32-bit prefix (created on first use), no Mono/Gecko prompts, pinned zone and
# locale. Without a display it wraps itself in xvfb-run.
set -euo pipefail
build=${TAVRIN_BUILD:-$PWD}
export WINEPREFIX=${TAVRIN_WINEPREFIX:-$build/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=${TAVRIN_WINEDLLOVERRIDES:+;$TAVRIN_WINEDLLOVERRIDES}"
export TZ=${TZ:-America/New_York}
export LANG=${TAVRIN_LANG:-en_US.UTF-8}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# Translate the program path for Wine and run it; the exit code is the test's.
prog=$1; shift
rc=0
wine "$prog" "$@" || rc=$?
# Nothing the test started (a help viewer, a program run by an alarm) may
# outlive it and hold the test's output open.
wineserver -k >/dev/null 2>&1 || true
exit $rc
