#!/usr/bin/env bash
# Builds the fuzz target of the readers of stored data (chunks, zip entries, fxp/fxb files, data files,
# blobs) with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, and runs it for a bounded
# time from the seed inputs in tests/fuzz/seeds:
#   bash scripts/fuzz.sh [seconds]     (default 30)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-30}"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIRMOL_FUZZ=ON \
  -DVIRMOL_BUILD_TESTS=OFF >/dev/null
cmake --build build/fuzz --target virmol_fuzz_readers -j "$(nproc)"

corpus="$(mktemp -d)"
# The target's instance logs (as a real one does) into a scratch data directory.
data="$(mktemp -d)"
trap 'rm -rf "$corpus" "$data"' EXIT
log=build/fuzz/fuzz.log
# A crashing input is kept as build/fuzz/crash-*; the run's output goes to the log, its end to the console.
# Inputs up to a little more than a megabyte, so that whole banks with large entries are tried; an input that
# takes longer than the timeout counts as a failure (a reader that costs too much).
if ! XDG_DATA_HOME="$data" ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  build/fuzz/tests/fuzz/virmol_fuzz_readers -max_total_time="$seconds" -rss_limit_mb=2048 -seed=1 \
  -max_len=1100000 -timeout=10 \
  -artifact_prefix=build/fuzz/ "$corpus" tests/fuzz/seeds >"$log" 2>&1; then
  tail -n 60 "$log"
  echo "fuzz: the readers failed, see $log"
  exit 1
fi
echo "fuzz: $(grep -E '^Done [0-9]+ runs' "$log")"
