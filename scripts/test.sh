#!/usr/bin/env bash
# Sets up and builds Nimbrel, then runs the whole test suite under an X server of its own, and the
# window tests once more on Wayland under a Weston of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# Windows and the web engine need a display; none is assumed. Xvfb picks a free display number
# itself and tells it on a pipe, so runs side by side never take the same one.
display_file=$(mktemp)
# -noreset: without it the server resets each time its last client leaves, and a program that
# connects in that moment cannot open the display.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not report its display" >&2; exit 1; }
export DISPLAY=":$(cat "$display_file")"

# The whole suite (no arguments) also runs the checks built with clang: each fuzz target for 30 s,
# then the unit and window tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc 12's sanitizer build miscompiles two window tests). Their failure fails the script, after
# CTest's summary, which always comes last.
clang_checks() {
  scripts/fuzz.sh 30 || return 1
  cmake --build build-clang -j"$(nproc)" --target unit_tests window_tests || return 1
  local home
  home=$(mktemp -d)
  local failed=0
  for tests in unit_tests window_tests; do
    echo "Under AddressSanitizer and UndefinedBehaviorSanitizer: $tests"
    # GTK keeps memory to the end on purpose, so leaks are looked for in the unit tests only.
    local leaks=1
    [ "$tests" = unit_tests ] || leaks=0
    local run=(env ASAN_OPTIONS="detect_leaks=$leaks" UBSAN_OPTIONS=print_stacktrace=1
      XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
      NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GTK_A11Y=none "build-clang/tests/$tests")
    # As in CTest below, a failure gets one more run before it counts: a memory error found by
    # the sanitizers fails both times, a key or focus lost on a busy X server seldom does.
    if ! "${run[@]}" --gtest_brief=1; then
      echo "Running $tests once more"
      "${run[@]}" --gtest_brief=1 || failed=1
    fi
  done
  rm -rf "$home"
  return "$failed"
}
checks_failed=0
if (($# == 0)); then
  clang_checks || { checks_failed=1; echo "The fuzz or sanitizer checks FAILED (above)." >&2; }
fi

# The windows once more on Wayland (GDK_BACKEND=wayland), under a headless Weston of their own:
# its own runtime folder (made with mode 0700, where clients find the compositor's socket), its own
# socket name, and a seat of ours, since the headless backend has no input. The tests labelled
# `wayland` run there (tests/CMakeLists.txt): every window test and the engine's tests of the page's
# place, fullscreen, pop-ups and keys; the desktop tests see the windows through the X server.
wayland_tests() {
  local runtime socket weston failed=0 started=$SECONDS
  runtime=$(mktemp -d)
  socket="nimbrel-test-$$"
  XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" \
    --width=1280 --height=1024 --idle-time=0 --no-config \
    --modules="$PWD/build/tests/nimbrel_weston_seat.so" >"$runtime/weston.log" 2>&1 &
  weston=$!
  for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    kill -0 "$weston" 2>/dev/null || break
    sleep 0.1
  done
  if [ -S "$runtime/$socket" ]; then
    echo "On Wayland, under a headless Weston:"
    env -u DISPLAY GDK_BACKEND=wayland WAYLAND_DISPLAY="$socket" XDG_RUNTIME_DIR="$runtime" \
      ctest --test-dir build --output-on-failure -j1 --repeat until-pass:2 -L wayland "$@" || failed=1
    echo "The Wayland run took $((SECONDS - started)) s."
  else
    echo "Weston did not start:" >&2
    cat "$runtime/weston.log" >&2
    failed=1
  fi
  kill "$weston" 2>/dev/null
  wait "$weston" 2>/dev/null
  rm -rf "$runtime"
  return "$failed"
}
# Before the whole suite, so that its summary still comes last.
wayland_tests "$@" || { checks_failed=1; echo "The tests on Wayland FAILED (above)." >&2; }

# One test at a time: the tests share one X display, and its input focus, clipboard and primary
# selection belong to the whole display, so a test that copies or pastes would see what another
# test running beside it had selected. A test that fails is run once more before it counts as
# failed: on a loaded machine WebKit now and then drops an input event sent right after a load.
# Every such retry is in the log, so a flaky test stays visible.
ctest --test-dir build --output-on-failure -j1 --repeat until-pass:2 "$@"
exit "$checks_failed"
