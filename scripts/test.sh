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
xvfb_pids=()
cleanup() {
  local pid
  for pid in "${xvfb_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$XDG_DATA_HOME"
}
trap cleanup EXIT

# The editor's tests (ctest label gui) run on virtual displays of our own: 24-bit, a fixed screen size, no
# window manager, on free display numbers. Each test has a display to itself while it runs (ctest hands them
# out from a resource file), so that as many editor tests run at once as there are displays. One more display
# is DISPLAY, shared by the other tests that just need one. They fail without a display.
displays=5
resource_file="$XDG_DATA_HOME/displays.json"
start_xvfbs() {
  local n=90 numbers=() number
  while [ "${#numbers[@]}" -lt "$displays" ]; do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1600x1200x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pids+=($!)
      numbers+=("$n")
    fi
    n=$((n + 1))
  done
  for number in "${numbers[@]}"; do
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.1; done
  done
  export DISPLAY=":${numbers[0]}"
  local entries
  entries=$(printf '{"id": "%s", "slots": 1}, ' "${numbers[@]:1}")
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"display": [%s]}]}\n' "${entries%, }" >"$resource_file"
}
start_xvfbs

build() { # name, targets ("all" for everything; several separated by spaces), extra cmake arguments...
  local dir="build/$1" targets="$2"; shift 2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIRMOL_WERROR=ON -DVIRMOL_TEST_DISPLAYS=ON "$@" >/dev/null
  # shellcheck disable=SC2086 # one word per target
  cmake --build "$dir" --target $targets -j "$jobs"
}

build release all
build asan all -DVIRMOL_SANITIZE=ON
build tsan "virmol_unit_tests virmol_gui_host_tests virmol_solo_tests" -DVIRMOL_TSAN=ON

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Every stage runs whatever an earlier one found; the failures of all of them are listed again at the end, where
# a reader of the log's last lines finds them.
failures=()
run_tests() { # build directory, extra ctest arguments...
  local dir="$1"; shift
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  if ! (cd "$dir" && ctest --output-on-failure -j "$jobs" --resource-spec-file "$resource_file" "$@"); then
    failures+=("$dir: $({ tr '\n' ' ' <"$dir/Testing/Temporary/LastTestsFailed.log"; } 2>/dev/null || true)")
  fi
}
bash scripts/fuzz.sh 30 || failures+=("fuzzing: see build/fuzz/fuzz.log")
run_tests build/asan
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
run_tests build/release
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp" \
  run_tests build/tsan -L threads
if [ "${#failures[@]}" -gt 0 ]; then
  echo "Failed:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "All stages passed."
