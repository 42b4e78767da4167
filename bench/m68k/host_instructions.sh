#!/usr/bin/env bash
# Host instructions per emulated instruction of each 68000 engine face on the
# engine benchmark's workload (bench_program.s), counted by callgrind. The
# count does not depend on the machine's load, so it is the figure to compare
# before and after a change to the core; timing is m68k_bench's own business.
#
# Usage: bench/m68k/host_instructions.sh [build-dir]
# The build directory defaults to build-release; when m68k_bench is not built
# there, a Release build of it is made first (JOBS parallel jobs, default 6).
# Needs valgrind (scripts/setup).
#
# Only the benchmark's timed passes are counted (run_musashi_pass and
# run_cyclone_pass, each running the workload's first CALIBRATION_INSTRUCTIONS
# instructions in the frame step's 487-cycle slices, bus handlers included).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build-release}
if ! command -v valgrind >/dev/null || ! command -v callgrind_annotate >/dev/null; then
  echo "host_instructions: valgrind is not installed (scripts/setup installs it)" >&2
  exit 1
fi
if [ ! -x "$build/bench/m68k/m68k_bench" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target m68k_bench -j "${JOBS:-6}" >/dev/null
fi

per_pass=$(sed -n 's/.*CALIBRATION_INSTRUCTIONS = \([0-9]*\);.*/\1/p' bench/m68k/m68k_bench.cpp)
[ -n "$per_pass" ] || { echo "host_instructions: no CALIBRATION_INSTRUCTIONS in m68k_bench.cpp" >&2; exit 1; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$out" \
  --toggle-collect='*run_musashi_pass*' --toggle-collect='*run_cyclone_pass*' \
  "$build/bench/m68k/m68k_bench" --benchmark_min_time=0.0001 >/dev/null 2>&1

# In the caller tree, each "<" line before a function's "*" line names a
# caller with its call count "(Nx)"; the "*" line carries the inclusive cost.
callgrind_annotate --tree=caller --inclusive=yes "$out" | awk -v per_pass="$per_pass" '
  / < / {
    c = $0
    if (sub(/.*\(/, "", c) && sub(/x\).*/, "", c)) { gsub(/,/, "", c); calls += c }
    next
  }
  / \* / {
    face = ""
    if ($0 ~ /run_musashi_pass/) face = "Musashi"
    if ($0 ~ /run_cyclone_pass/) face = "Cyclone"
    if (face != "" && calls > 0) {
      ir = $1
      gsub(/,/, "", ir)
      printf "%-8s %6.1f host instructions per 68000 instruction (%d passes of %d instructions, %d host instructions)\n",
             face, ir / (calls * per_pass), calls, per_pass, ir
    }
    calls = 0
    next
  }
  { calls = 0 }
'
