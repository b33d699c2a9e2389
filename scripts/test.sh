#!/usr/bin/env bash
# Builds Virmol three times and runs the tests of each build through ctest:
#   build/release  optimised, warnings as errors, every test;
#   build/asan     AddressSanitizer + UndefinedBehaviorSanitizer;
#   build/tsan     ThreadSanitizer, the unit test binary, the standalone host's tests and the editor's X11 host
#                  test binary, running the tests where threads meet (host calls against the block, the log
#                  writer, chunks and programs from several threads, the editor open while another thread
#                  renders and automates, the standalone host's driver, audio and main threads).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

jobs="$(nproc)"
# Logs and settings of the instances under test go to a scratch directory, not the user's.
export XDG_DATA_HOME="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$XDG_DATA_HOME"
}
trap cleanup EXIT

# The editor's tests (ctest label gui) run against a virtual display of their own: 24-bit, a fixed screen
# size, no window manager, on the first free display number. They fail without it.
start_xvfb() {
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
}
start_xvfb

build() { # name, targets ("all" for everything; several separated by spaces), extra cmake arguments...
  local dir="build/$1" targets="$2"; shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIRMOL_WERROR=ON "$@" >/dev/null
  # shellcheck disable=SC2086 # one word per target
  cmake --build "$dir" --target $targets -j "$jobs"
}

build release all
build asan all -DVIRMOL_SANITIZE=ON
build tsan "virmol_unit_tests virmol_gui_host_tests virmol_solo_tests" -DVIRMOL_TSAN=ON

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
bash scripts/fuzz.sh 30 || status=1
(cd build/asan && ctest --output-on-failure -j "$jobs") || status=1
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
(cd build/release && ctest --output-on-failure -j "$jobs") || status=1
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp" \
  ctest --output-on-failure -j "$jobs" -L threads) || status=1
exit $status
