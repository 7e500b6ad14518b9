#!/usr/bin/env bash
# Runs a command on an X display of its own: a private Xvfb that takes the
# first free display number itself (-displayfd binds the display's socket, so
# two of them started at once never share a number), removed when the command
# ends. TAVRIN_TEST_DISPLAY=1 tells the test scripts below that the display is
# this run's own.
#   with-display.sh <command> [arguments...]
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: with-display.sh <command> [arguments...]" >&2; exit 2; }

dir=$(mktemp -d /tmp/tavrin-display.XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
number=""
for _ in $(seq 1 400); do
  number=$(tr -dc 0-9 <"$dir/display")
  [ -n "$number" ] && grep -q $'\n' "$dir/display" && break
  number=""
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$number" ]; then
  echo "with-display.sh: Xvfb did not start" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi

export DISPLAY=:$number TAVRIN_TEST_DISPLAY=1
unset XAUTHORITY
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 143' TERM INT HUP
wait "$child"
exit $?
