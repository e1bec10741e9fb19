#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time, starting
# from its seed corpus in fuzz/corpus/. Inputs found along the way go to
# build/fuzz/corpus/, never into the source tree; a failing input is left in
# build/fuzz/artifacts/ and fails the script.
#   FUZZ_SECONDS  time per target, 60 by default
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/fuzz -j "$(nproc)"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p build/fuzz/artifacts
targets=(settings ini request)
for target in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$target"
  echo "Fuzzing $target for ${seconds} s"
  max_len=512
  [ "$target" = request ] && max_len=12000
  "build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/${target}-" \
    "build/fuzz/corpus/$target" "fuzz/corpus/$target"
done
# Any failure has stopped the script above, so every target passed.
echo "fuzz: ${#targets[@]} passed, 0 failed"
