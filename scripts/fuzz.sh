#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for SECONDS (60 unless given) on its seed corpus,
# tests/fuzz/corpus/<target>. New inputs go to build-clang/fuzz-corpus/<target>, an input that
# crashes or breaks a rule to build-clang/fuzz-crashes/; either fails the script.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build-clang
targets=(item_reader line_reader save_read settings_store address search download_name caption
  bookmarks)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DNIMBREL_FUZZ=ON -DNIMBREL_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets

mkdir -p "$build/fuzz-crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$corpus"
  if "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len=65536 \
    -artifact_prefix="$build/fuzz-crashes/$target-" "$corpus" "tests/fuzz/corpus/$target" \
    >"$log" 2>&1; then
    echo "fuzz $target: $(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#') inputs in ${seconds}s, no fault"
  else
    tail -n 40 "$log"
    echo "fuzz $target: FAILED (input kept in $build/fuzz-crashes/, log in $log)" >&2
    exit 1
  fi
done
