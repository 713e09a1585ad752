#!/usr/bin/env bash
# Sets up and builds Nimbrel, then starts it on this machine's display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: to try Nimbrel without one, see \"Trying it without a display\" in README.md." >&2
  exit 1
fi
exec build/nimbrel
