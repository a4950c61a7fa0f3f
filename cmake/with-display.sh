#!/usr/bin/env bash
# Runs a command with a virtual X display of its own (Xvfb picks a free number),
# and stops that display afterwards. The Wine tests share it.
set -euo pipefail
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
xvfb_pid=$!
read -r -t 30 display <&3 || { echo "Xvfb did not start" >&2; exit 1; }
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
DISPLAY=":$display" "$@"
