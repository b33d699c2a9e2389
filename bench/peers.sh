#!/usr/bin/env bash
# Speed against the synthesizers Linux musicians already use: renders the same held chord through Virmol and
# through the Linux VST 2.4 builds of amsynth and ZynAddSubFX from Debian's packages, all loaded by our own
# test host (tools/vsthost), and prints each one's real-time factor and Virmol's ratio to each, in one run.
#
#   bash bench/peers.sh [--runs N] [--seconds S] [--program P]
#
# Method:
# - Chord: 16 notes from C2 to G6 (MIDI 36..91), velocity 100, struck together at the first frame and held to
#   the end (no note-off), so every voice sounds for the whole rendering.
# - 20 s at 44.1 kHz in host blocks of 256 frames, one plug-in instance per run, rendered on the calling
#   thread as a host's audio thread would; loading and start-up are not timed.
# - Real-time factor = seconds of audio / process CPU seconds spent inside the plug-in's calls (CPU time
#   rather than wall time, so that other load on the machine counts less; a plug-in that renders on helper
#   threads is charged for them; the host's own buffer work is not counted). The three plug-ins take turns
#   over N rounds (default 3), so that a burst of load hits all alike, and each one's best run counts.
# - Patches: each peer plays the patch it starts with (no preset file is loaded, and HOME points at an empty
#   directory so no saved configuration of this machine applies). Virmol plays the heavy patch of its own
#   benchmarks (bench/HeavyPatch.h: 16 voices of three saw oscillators through two resonant 24 dB low passes
#   in series), written by virmol_heavy_patch and loaded as a preset chunk; with --program P it plays
#   program P of its factory bank instead.
# - Each rendering's peak is printed, so a silent peer (a patch that does not sound) is visible.
# The build must exist (build/release, or VIRMOL_BUILD=<dir>). Missing peer packages are installed with apt
# (as root, or through sudo). Not part of the test suite: the figures depend on the machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VIRMOL_BUILD:-$root/build/release}"
runs=3
seconds=20
program=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --program) program="$2"; shift 2 ;;
    *) echo "peers: unknown option $1" >&2; exit 2 ;;
  esac
done

readonly chord="36,43,48,52,55,60,64,67,71,72,76,79,83,84,88,91"
readonly rate=44100
readonly block=256
readonly amsynth=/usr/lib/vst/amsynth_vst.so
readonly zyn=/usr/lib/vst/ZynAddSubFX.so

vsthost="$build/vsthost"
virmol="$build/Virmol.so"
patch_writer="$build/bench/virmol_heavy_patch"
for file in "$vsthost" "$virmol" "$patch_writer"; do
  if [[ ! -e "$file" ]]; then
    echo "peers: $file is missing; build first (cmake --build build/release)" >&2
    exit 1
  fi
done

install_missing() {
  local missing=()
  dpkg -s amsynth >/dev/null 2>&1 || missing+=(amsynth)
  dpkg -s zynaddsubfx-vst >/dev/null 2>&1 || missing+=(zynaddsubfx-vst)
  [[ ${#missing[@]} -eq 0 ]] && return 0
  local sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  echo "peers: installing ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
}
install_missing

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/.local/share" "$scratch/data"
if [[ -n "$program" ]]; then
  virmol_patch=(--program "$program")
  virmol_label="program $program"
else
  XDG_DATA_HOME="$scratch/data" "$patch_writer" "$scratch/heavy.chunk"
  virmol_patch=(--chunk "$scratch/heavy.chunk")
  virmol_label="heavy patch"
fi

# Renders once with one plug-in; prints its real-time factor and peak.
render_once() {
  local name="$1" plugin="$2"
  shift 2
  local output
  if ! output="$(HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/home/.config" \
    "$vsthost" render "$plugin" "$scratch/out.wav" --rate "$rate" --block "$block" --seconds "$seconds" \
    --notes "$chord" --hold --time "$@" 2>&1)"; then
    echo "peers: $name failed:" >&2
    echo "$output" >&2
    return 1
  fi
  echo "$(sed -n 's/^Timing: .*: \([0-9.]*\) x real time$/\1/p' <<<"$output")" \
    "$(sed -n 's/^Wrote .*, peak \([0-9.]*\)$/\1/p' <<<"$output")"
}

# The larger of two factors.
best_of() {
  awk -v a="$1" -v b="$2" 'BEGIN { print (b > a ? b : a) }'
}

echo "Held 16-note chord, ${seconds} s at ${rate} Hz, blocks of ${block} frames, best of ${runs} rounds"
virmol_factor=0
amsynth_factor=0
zyn_factor=0
# One turn of one plug-in: its factor joins the best so far, its peak is kept. A failed rendering ends the
# script (an assignment from a failing command substitution stops it under set -e).
take_turn() {
  local name="$1" best_var="$2" peak_var="$3" plugin="$4"
  shift 4
  local result factor peak
  result="$(render_once "$name" "$plugin" "$@")"
  read -r factor peak <<<"$result"
  printf -v "$best_var" '%s' "$(best_of "${!best_var}" "$factor")"
  printf -v "$peak_var" '%s' "$peak"
}

for ((round = 1; round <= runs; ++round)); do
  take_turn Virmol virmol_factor virmol_peak "$virmol" "${virmol_patch[@]}"
  take_turn amsynth amsynth_factor amsynth_peak "$amsynth"
  take_turn ZynAddSubFX zyn_factor zyn_peak "$zyn"
done

printf '%-12s %-22s %10s %6s\n' "plug-in" "patch" "x realtime" "peak"
printf '%-12s %-22s %10.1f %6.3f\n' Virmol "$virmol_label" "$virmol_factor" "$virmol_peak" \
  amsynth "default" "$amsynth_factor" "$amsynth_peak" ZynAddSubFX "default" "$zyn_factor" "$zyn_peak"
awk -v v="$virmol_factor" -v a="$amsynth_factor" -v z="$zyn_factor" 'BEGIN {
  printf "Virmol / amsynth:     %.2f\n", v / a
  printf "Virmol / ZynAddSubFX: %.2f\n", v / z
}'
