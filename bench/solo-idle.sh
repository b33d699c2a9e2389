#!/usr/bin/env bash
# What the standalone program costs at rest: VirmolSolo with its frame open, on a JACK dummy server of its
# own, one JACK MIDI input open (a silent jack_midiseq), no note playing. Prints the process's share of one
# core over the measured seconds, and each thread's, from /proc/<pid>/task/*/stat.
#
#   bash bench/solo-idle.sh --display :N [--seconds S] [--period FRAMES] [--rate HZ] [--settle S] [--xvfb]
#
# Method:
# - The display must exist (an Xvfb will do); with --xvfb the script starts Xvfb on it itself.
# - jackd -n <own name> -t 10000 -d dummy -r RATE -p FRAMES (48000 and 1024 by default), the program on it
#   under a fresh HOME, XDG_CONFIG_HOME and XDG_DATA_HOME (factory program 0, no saved window), its settings
#   naming the JACK driver and the sequencer's port as its MIDI input.
# - After the frame appears and SETTLE seconds pass (5 by default: the start-up work ends), the
#   user and system ticks of every thread are read, again S seconds later (30 by default), and each thread's
#   ticks over the wall time are its share of a core. Threads that ended in between are not shown.
# - Everything the script starts is stopped by its process id; nothing it did not start is touched.
# Other load on the machine changes the figures little (CPU time, not wall time), but a busy machine delays
# timers and periods: run it a few times. The build must exist (build/release, or VIRMOL_BUILD=<dir>).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VIRMOL_BUILD:-$root/build/release}"
display=""
seconds=30
period=1024
rate=48000
settle=5
start_xvfb=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --display) display="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --period) period="$2"; shift 2 ;;
    --rate) rate="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --xvfb) start_xvfb=1; shift ;;
    *) echo "solo-idle: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ -n "$display" ]] || { echo "solo-idle: --display :N is required" >&2; exit 2; }
[[ -x "$build/VirmolSolo" ]] || { echo "solo-idle: no $build/VirmolSolo (build first)" >&2; exit 2; }

work="$(mktemp -d /tmp/virmol-solo-idle-XXXXXX)"
server="virmol-solo-idle-$$"
pids=()
stop_all() {
  # Last started, first stopped: the program before its MIDI source and its server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill -TERM "${pids[i]}" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_all EXIT

wait_for() { # seconds, command...
  local limit=$(($1 * 10)); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

export DISPLAY="$display"
if [[ $start_xvfb -eq 1 ]]; then
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
fi
wait_for 10 xwininfo -root || { echo "solo-idle: display $display does not answer" >&2; exit 1; }

export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1
jackd -n "$server" -t 10000 -d dummy -r "$rate" -p "$period" >"$work/jackd.log" 2>&1 &
pids+=($!)
wait_for 10 jack_lsp || { echo "solo-idle: jackd did not start:" >&2; tail -5 "$work/jackd.log" >&2; exit 1; }
# A sequencer whose one note comes at the end of an hour: an open MIDI input that receives nothing.
hour=$((rate * 3600))
jack_midiseq Idle "$hour" $((hour - rate)) 60 100 >"$work/midiseq.log" 2>&1 &
pids+=($!)
wait_for 10 sh -c "jack_lsp | grep -qx 'Idle:out'" || { echo "solo-idle: no MIDI source" >&2; exit 1; }

mkdir -p "$work/home/.config/VirmolSolo" "$work/home/.local/share" "$work/run"
chmod 700 "$work/run"
printf 'ASIO Driver Name=JACK\nMIDI Input Devs=JACK: Idle:out\n' >"$work/home/.config/VirmolSolo/VirmolSolo.conf"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_RUNTIME_DIR="$work/run" "$build/VirmolSolo" >"$work/solo.log" 2>&1 &
solo=$!
pids+=("$solo")
echo "solo-idle: VirmolSolo runs as process $solo" >&2
wait_for 90 sh -c "xwininfo -root -tree | grep -q '\"Virmol Solo'" ||
  { echo "solo-idle: the frame did not appear:" >&2; tail -5 "$work/solo.log" >&2; exit 1; }
wait_for 10 sh -c "jack_lsp -c | grep -q 'Idle:out' && jack_lsp -c 'Idle:out' | grep -q VirmolSolo" ||
  echo "solo-idle: the MIDI input did not connect (measuring anyway)" >&2
sleep "$settle"

# tid name role ticks, one line per thread; the name is between the parentheses of the stat line. The role:
# "main" for the main thread (the toolkit's), "rt-N" for a thread at real-time priority N (the render thread
# and JACK's), else "-".
thread_ticks() {
  local stat tid rest name role
  for stat in /proc/"$solo"/task/*/stat; do
    tid="${stat#/proc/$solo/task/}"; tid="${tid%/stat}"
    rest="$(cat "$stat" 2>/dev/null)" || continue
    name="${rest#*(}"; name="${name%)*}"
    set -- ${rest##*)}
    role="-"
    [[ "${38}" -gt 0 ]] && role="rt-${38}"
    [[ "$tid" == "$solo" ]] && role="main"
    echo "$tid ${name// /_} $role $((${12} + ${13}))"
  done
}
hz="$(getconf CLK_TCK)"
before="$(thread_ticks)"
t0="$(date +%s.%N)"
sleep "$seconds"
after="$(thread_ticks)"
t1="$(date +%s.%N)"
kill -0 "$solo" 2>/dev/null || { echo "solo-idle: VirmolSolo ended:" >&2; tail -5 "$work/solo.log" >&2; exit 1; }

echo "VirmolSolo at rest: JACK dummy ${rate} Hz, period ${period}, one MIDI input, frame open"
awk -v hz="$hz" -v wall="$(echo "$t1 - $t0" | bc -l)" '
  NR == FNR { start[$1] = $4; next }
  ($1 in start) {
    d = $4 - start[$1]; total += d
    printf "  %-8s %-16s %-6s %6.2f %%\n", $1, $2, $3, 100 * d / hz / wall
  }
  END { printf "  process                          %6.2f %% of a core over %.1f s\n", 100 * total / hz / wall, wall }
' <(echo "$before") <(echo "$after")
