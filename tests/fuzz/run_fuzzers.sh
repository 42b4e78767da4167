#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a sub-build of their own,
# writes their seeds and runs each target for a bounded time over them.
# Fails on any crash, sanitizer report, leak, memory limit or timeout of a
# target; exits 77 (skipped) only when clang is not installed. libFuzzer's own
# exit code for a finding is 77 too, so the targets are told to exit with 1
# instead: a finding must never read as a skipped test.
#
# Usage: run_fuzzers.sh <source directory> <work directory>
set -euo pipefail
src=$1
work=$2
seconds=${QVL_FUZZ_SECONDS:-30}

if ! command -v clang++ > /dev/null; then
  echo "clang++ is not installed: the fuzz targets cannot be built"
  exit 77
fi
jobs=$(nproc 2> /dev/null || echo 4)
[ "$jobs" -gt 6 ] && jobs=6

# Unoptimised: with the sanitizers the engines' big dispatch functions take
# minutes each to compile at -O2, while at -O0 the whole sub-build takes
# about half a minute and the targets still run hundreds of inputs a second.
build=$work/clang-build
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DQVL_SANITIZE=ON -DQVL_FUZZ=ON -DQVL_TESTS=OFF -DQVL_BENCH=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target state_fuzz conf_fuzz fuzz_seeds

rm -rf "$work/seeds" "$work/corpus" "$work/artifacts"
mkdir -p "$work/seeds/state" "$work/seeds/conf" "$work/corpus/state" "$work/corpus/conf" "$work/artifacts"
"$build/tests/fuzz/fuzz_seeds" "$work/seeds/state" "$work/seeds/conf"

# A whole state is 141,399 bytes; room for a little more.
declare -A max_len=([state]=150000 [conf]=4096)
for target in state conf; do
  echo "fuzzing the ${target} reader for ${seconds} s"
  "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -timeout=20 -rss_limit_mb=4096 -error_exitcode=1 -timeout_exitcode=1 -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/${target}-" "$work/corpus/$target" "$work/seeds/$target"
done
