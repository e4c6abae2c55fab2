#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and ends the display with it.
# Xvfb takes the first free display number itself and names it on a descriptor (-displayfd), so
# tests started side by side never race for one number as `xvfb-run -a` does.
# Usage: with-virtual-display.sh command [argument...]
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=
finish() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${TAMSU_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
# The number arrives once the server accepts clients; the read ends early if Xvfb gives up.
display=
read -r display <"$work/display" || true
if [ -z "$display" ]; then
  echo "with-virtual-display: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
