#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer)
# into build-fuzz/ and runs each for a while, starting from its corpus in fuzz/corpus/.
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET ...]     (default 60 s, every target)
# Prints per target the executions, the crashes and the sanitizer reports; new inputs the fuzzer
# finds stay in build-fuzz/corpus/<target>/, crashing ones of the last run in
# build-fuzz/crashes/<target>/.
# Exit code 1 when any target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
bash scripts/install-deps.sh clang libclang-rt-dev
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=($(sed -n 's/^  \([a-z_]*\):zor_.*/\1/p' fuzz/CMakeLists.txt))
fi
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZOR_FUZZ=ON -DZOR_BUILD_TESTS=OFF -DZOR_BUILD_BENCH=OFF
fi
cmake --build build-fuzz --parallel "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")

# The targets write their inputs to files: in memory, a sync costs nothing.
[ -d /dev/shm ] && export TMPDIR=/dev/shm
failed=0
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  crashes="build-fuzz/crashes/$t"
  # Crashes of an earlier run were reported then; this run's are counted alone.
  rm -rf "$crashes"
  mkdir -p "$work" "$crashes"
  log="build-fuzz/fuzz_$t.log"
  status=0
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
    -artifact_prefix="$crashes/" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  reports=$(grep -c -E "ERROR: AddressSanitizer|runtime error:|property failed" "$log" || true)
  found=$(find "$crashes" -type f | wc -l)
  printf '%-16s executions: %-10s crashes: %s  sanitizer reports: %s\n' "$t" "${runs:-?}" "$found" "$reports"
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ] || [ "$reports" -gt 0 ]; then
    failed=1
    echo "  see $log"
  fi
done
exit $failed
