#!/usr/bin/env bash
# Sets up and builds Nimbrel, then runs the whole test suite under an X server of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Windows and the web engine need a display; none is assumed. Xvfb picks a free display number
# itself and tells it on a pipe, so runs side by side never take the same one.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
export DISPLAY=":$(cat "$display_file")"

ctest --test-dir build --output-on-failure -j2 "$@"
