#!/usr/bin/env bash
# Sets up and builds Nimbrel, then runs the whole test suite under an X server of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Every test gets its own display; windows and the web engine need one, and none is assumed.
exec xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build --output-on-failure -j2 "$@"
