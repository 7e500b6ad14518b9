#!/usr/bin/env bash
# Sets everything up, builds, and starts Tavrin under Wine.
#
#   bash scripts/run.sh [--screenshot FILE] [calendar.bdy | file.ics | webcal://...]
#
# Every Wine process of the prefix shares one virtual desktop (the prefix's
# Explorer "Desktop" setting), so a second `bash scripts/run.sh file.ics`, or a
# file manager opening an .ics through Wine, reaches the Tavrin already running.
# On a machine without a display the desktop lives in an Xvfb display that a
# VNC server shows on 127.0.0.1 only; the script stays until Tavrin exits.
# --screenshot FILE writes a PNG of the desktop once start-up has settled.
# TAVRIN_RUN_NO_BUILD=1 skips the set-up and build step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

shot=""
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) [ $# -ge 2 ] || { echo "run.sh: --screenshot needs a file name" >&2; exit 2; }
                  shot=$(realpath -m "$2"); shift 2 ;;
    --screenshot=*) shot=$(realpath -m "${1#--screenshot=}"); shift ;;
    *) args+=("$1"); shift ;;
  esac
done

if [ "${TAVRIN_RUN_NO_BUILD:-0}" != 1 ]; then
  (cd "$root" && bash scripts/build.sh)
fi
exe=${TAVRIN_EXE:-$root/build/win/app/shell/Tavrin.exe}
[ -f "$exe" ] || { echo "run.sh: $exe is missing (build first)" >&2; exit 1; }

export WINEPREFIX=${WINEPREFIX:-$HOME/.local/share/tavrin/wineprefix}
export WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
state=$WINEPREFIX/tavrin-run.display   # ":N xvfb-pid" of a headless run in progress

# Paths given on the command line become Windows paths, so that the instance
# already running (whose current folder differs) opens the same file.
win_args=()
for a in "${args[@]+"${args[@]}"}"; do
  if [ -e "$a" ]; then win_args+=("$(winepath -w "$(realpath "$a")" 2>/dev/null)"); else win_args+=("$a"); fi
done

shared_desktop() {
  # One desktop named Default for every process of the prefix.
  local reg; reg=$(mktemp --suffix=.reg)
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"Default"="1024x768"\r\n' >"$reg"
  wine regedit /S "$(winepath -w "$reg")" >/dev/null 2>&1 || true
  rm -f "$reg"
}

# Starts the program through a batch file, each argument in quotes as a file
# association passes it ("%1"); Wine would pass a path without blanks bare.
launch() {
  local bat; bat=$(mktemp --suffix=.bat)
  { printf '@"%s"' "$(winepath -w "$exe")"
    for a in "${win_args[@]+"${win_args[@]}"}"; do
      case "$a" in /*) printf ' %s' "$a" ;; *) printf ' "%s"' "$a" ;; esac
    done
    printf '\r\n'; } >"$bat"
  wine cmd /c "$(winepath -w "$bat")" >/dev/null 2>&1 || true
  rm -f "$bat"
}

take_screenshot() {
  # Waits (bounded) until two pictures a second apart agree after the screen
  # has changed from the empty desktop, then keeps the last one.
  local tmp; tmp=$(mktemp -d)
  import -display "$DISPLAY" -window root "$tmp/0.png" 2>/dev/null || true
  local prev="$tmp/0.png" changed=0 i
  for i in $(seq 1 60); do
    sleep 1
    import -display "$DISPLAY" -window root "$tmp/$i.png" 2>/dev/null || continue
    if ! cmp -s <(convert "$prev" rgb:- 2>/dev/null) <(convert "$tmp/$i.png" rgb:- 2>/dev/null); then
      changed=1
    elif [ $changed = 1 ] && [ $i -ge 4 ]; then
      break
    fi
    prev="$tmp/$i.png"
  done
  cp "$tmp/$i.png" "$shot"
  rm -rf "$tmp"
  echo "run.sh: screenshot written to $shot"
}

# A headless run already in progress: hand the arguments to its Tavrin.
if [ -z "${DISPLAY:-}" ] && [ -f "$state" ]; then
  read -r disp pid <"$state" || true
  if [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null; then
    export DISPLAY=$disp
    launch
    exit 0
  fi
  rm -f "$state"
fi

[ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -w || true; }

if [ -n "${DISPLAY:-}" ]; then
  shared_desktop
  if [ -n "$shot" ]; then
    launch &
    prog=$!
    take_screenshot
    wait $prog
    exit 0
  fi
  launch
  exit 0
fi

# No display: Xvfb on a free display number, VNC on a free port, loopback only.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
  n=$((n + 1)); [ $n -lt 200 ] || { echo "run.sh: no free display number" >&2; exit 1; }
done
Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
vnc=""
cleanup() {
  rm -f "$state"
  [ -n "$vnc" ] && kill "$vnc" 2>/dev/null
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=:$n
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
echo "$DISPLAY $xvfb" >"$state"

port=5900
while ss -ltn 2>/dev/null | awk '{print $4}' | grep -Eq "[:.]$port\$"; do
  port=$((port + 1)); [ $port -lt 6000 ] || { echo "run.sh: no free VNC port" >&2; exit 1; }
done
if command -v x11vnc >/dev/null; then
  x11vnc -display "$DISPLAY" -localhost -rfbport "$port" -nopw -forever -shared -quiet \
    >/dev/null 2>&1 &
  vnc=$!
  cat <<EOF
Tavrin runs on the virtual display $DISPLAY (no display on this machine).
See it with a VNC viewer on this machine:   vncviewer localhost:$port
From another computer, forward the port over SSH first:
    ssh -L $port:localhost:$port $(id -un)@$(hostname)
  then connect the viewer to localhost:$port. The VNC server listens on 127.0.0.1 only.
Open a file in the running program:   bash scripts/run.sh file.ics
This script ends when Tavrin exits.
EOF
else
  echo "run.sh: x11vnc is missing (bash scripts/setup.sh installs it); Tavrin runs unseen on $DISPLAY"
fi

shared_desktop
launch &
prog=$!
[ -n "$shot" ] && take_screenshot
wait $prog || true
