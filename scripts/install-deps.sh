#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need. Safe to run again: it installs only what
# is missing. Needs root (or sudo).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev zlib1g-dev
  libgtk-3-dev      # the editor's X11 embedding (gui/platform)
  libx11-dev libxtst-dev  # the editor's test host: windows, injected input (screenshots: zlib)
  libgtk2.0-0       # a host process carrying GTK 2, as Debian's Ardour does (test of the refusal)
  fonts-dejavu-core # the free fonts the editor embeds (renamed) with their licence
  libgtest-dev libgmock-dev libbenchmark-dev
  dpf-plugins-vst   # third-party VST 2.4 plug-ins the test host must load
  valgrind          # memory check of the plug-in in the test host (ctest label valgrind)
  xvfb xauth        # a virtual display for editor tests
  unzip             # an outside check of the zip archives the tests write
  sox               # an outside reader of the WAV files the recorder writes
  clang libclang-rt-dev  # libFuzzer for the fuzz target of the readers of stored data
  librtaudio-dev librtmidi-dev libjack-jackd2-dev libasound2-dev  # the standalone program's audio and MIDI
  jackd2            # a JACK server (and its example clients) for the tests of the audio and MIDI layers
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
