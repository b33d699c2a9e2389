#!/usr/bin/env bash
# Builds Virmol, installs the plug-in where Linux VST hosts look (~/.vst) and shows what a host sees of it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)"

mkdir -p "$HOME/.vst"
cp build/release/Virmol.so "$HOME/.vst/Virmol.so"
# The editor library, loaded by the plug-in at its first editor open; hosts do not scan it (not "*.so").
cp build/release/Virmol.editor "$HOME/.vst/Virmol.editor"
# The editor process, which the plug-in starts from beside itself for hosts that cannot take the editor in
# their own process; no "*.so" either.
cp build/release/Virmol.editor-process "$HOME/.vst/Virmol.editor-process"
echo "Installed $HOME/.vst/Virmol.so, $HOME/.vst/Virmol.editor and $HOME/.vst/Virmol.editor-process"
# The help pages the editor's links open, in the user data folder beside the editor's fonts. The editor
# carries the same pages and puts them there itself when it starts, for hosts where this command was not run.
help_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Virmol/Help"
mkdir -p "$help_dir"
cp -R help/. "$help_dir/"
echo "Installed the help pages into $help_dir (start with index.html)"
build/release/vsthost info "$HOME/.vst/Virmol.so"

# A short phrase on the one-voice factory program, rendered through the plug-in by the test host.
demo="$root/build/release/virmol-demo.wav"
build/release/vsthost render "$HOME/.vst/Virmol.so" "$demo" --seconds 4 --notes "48,55,60,63,67,72,67,63" \
    --phrase --repeat 11025 --program 1
echo "Demo phrase: $demo"
echo "Standalone program (needs a display; see README.md): build/release/VirmolSolo"
