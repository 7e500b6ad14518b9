#!/usr/bin/env bash
# Sets everything up, builds, and starts Tavrin: on Linux under Wine in a
# virtual desktop window (on a machine without a display, inside Xvfb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/build.sh

export WINEPREFIX=${WINEPREFIX:-$HOME/.local/share/tavrin/wineprefix}
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$WINEPREFIX")"
[ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1 || true

cmd=(wine explorer /desktop=Tavrin,1024x768 "$root/build/win/app/shell/Tavrin.exe" "$@")
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: Tavrin runs inside Xvfb."
  exec xvfb-run -a -s "-screen 0 1024x768x24" "${cmd[@]}"
fi
exec "${cmd[@]}"
