#!/usr/bin/env bash
# Starts build/skarvelin in a virtual X display and saves a screenshot of the
# screen to the PNG file given as argument, for review.
#   scripts/screenshot.sh OUT.png [seconds-to-wait]
set -euo pipefail
out="${1:?usage: scripts/screenshot.sh OUT.png [seconds]}"
wait="${2:-4}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dump="$(mktemp)"
trap 'rm -f "$dump"' EXIT
xvfb-run -a -s "-screen 0 1100x800x24" bash -c '
  "$1/build/skarvelin" & pid=$!
  sleep "$2"
  xwd -root -silent > "$3"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' _ "$root" "$wait" "$dump"
python3 "$root/scripts/xwd_to_png.py" "$dump" "$out"
echo "$out"
