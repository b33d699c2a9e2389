#!/usr/bin/env bash
# Checks that MusE 4 (Qt, no GTK in its process) shows Virmol's editor in the host's own process. For a
# developer's machine (`apt-get install muse jackd2 imagemagick x11-utils xdotool`); CI has no MusE.
#
#   scripts/hosts/check-muse.sh [build folder] [display number]
#
# The build folder (default build/release) holds Virmol.so, Virmol.editor and Virmol.editor-process. The
# check runs on a virtual display of its own (default :96; Xvfb is started and stopped by the script), with
# private HOME and XDG folders in a scratch folder under /tmp, and a JACK server of its own on the dummy
# driver (MusE's own dummy driver needs timer devices that containers lack). The song is MusE's synth
# template with its synths replaced by one Virmol whose editor is marked visible. Dialogs MusE raises at
# start ("Instrument initialization", "Did you know?") are closed by their titles.
# PASS when, within 60 s, an editor window of 870 x 650 shows painted (not one colour), the editor library
# is loaded in MusE's process and no Virmol.editor-process runs; FAIL with the reason otherwise. The
# screenshot is kept as muse-editor.png in the current folder (VIRMOL_HOST_SHOT=<path> chooses another),
# and the scratch folder when VIRMOL_HOST_KEEP=1. Exit code 0 on PASS, 1 on FAIL. Every process started is
# stopped by PID.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
host_name=muse
. "$root/scripts/hosts/common.sh"
host_arguments 96 "$@"
template=/usr/share/muse/templates/synti.med

host_need muse jackd jack_wait Xvfb xdpyinfo xwininfo xdotool import convert python3
[ -f "$template" ] || host_verdict FAIL "$template is missing"
host_prepare "$build"

# The song: the template's first synth turned into Virmol (class: the file's base name, label: the
# effect's name), its editor visible at the editor's size; the other synth and its route removed.
song="$host_scratch/song.med"
python3 - "$template" "$song" <<'EOF' || host_verdict FAIL "cannot make the song from $template"
import sys, xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
song = tree.getroot().find("song")
synths = song.findall("SynthI")
keep, drop = synths[0], synths[1:]
old = keep.find("name").text
for synth in drop:
    name = synth.find("name").text
    song.remove(synth)
    for route in song.findall("Route"):
        source = route.find("source")
        if source is not None and source.get("name") == name:
            song.remove(route)
for tag, text in (("name", "Virmol-1"), ("synthType", "VST (synths)"), ("class", "Virmol"), ("label", "Virmol"),
                  ("nativeGuiVisible", "1"), ("off", "0"), ("channels", "2")):
    keep.find(tag).text = text
geometry = keep.find("nativeGeometry")
geometry.attrib.update({"x": "0", "y": "0", "w": "870", "h": "650"})
state = keep.find("midistate")
if state is not None:
    keep.remove(state)
for route in song.findall("Route"):
    source = route.find("source")
    if source is not None and source.get("name") == old:
        source.set("name", "Virmol-1")
# The track plays into the synth's port.
for track in song.findall("miditrack"):
    track.find("device").text = keep.find("port").text
song.find("sampleRate").text = "44100"
tree.write(sys.argv[2], encoding="UTF-8", xml_declaration=True)
EOF

host_start_display "$display"
jack_name="virmol-check-$$"
export JACK_DEFAULT_SERVER="$jack_name"
host_start jackd jackd -n "$jack_name" -d dummy -r 44100 -p 256
timeout 20 jack_wait -w >/dev/null 2>&1 || host_verdict FAIL "the JACK server did not start (see $host_scratch/jackd.log)"

host_log "starting MusE"
host_start muse muse -j -J -p -S -I -2 "$song"
muse_pid=$host_pid
# MusE's start-up dialogs, closed as they come while the editor is awaited.
close_dialogs() {
    local title id
    for title in "Instrument initialization" "Did you know?"; do
        for id in $(xdotool search --name "$title" 2>/dev/null); do
            xdotool windowclose "$id" 2>/dev/null || true
        done
    done
}
host_editor=""
for waited in $(seq 1 60); do
    kill -0 "$muse_pid" 2>/dev/null || break
    close_dialogs
    host_wait_for_editor 1 "$muse_pid" && break
done
sleep 2 # the editor's first paint and its timer's first ticks
close_dialogs
host_screenshot "$shot" || host_verdict FAIL "no screenshot"
kill -0 "$muse_pid" 2>/dev/null || host_verdict FAIL "MusE ended (see $host_scratch/muse.log)"
proxy_lines="$(grep -h "CEditorProxy" "$XDG_DATA_HOME"/Virmol/Virmol_*_Log.txt 2>/dev/null)"
[ -n "$host_editor" ] ||
    host_verdict FAIL "no 870x650 editor window within 60 s (screenshot $shot; plug-in log: ${proxy_lines:-nothing})"
read -r editor_id editor_x editor_y <<<"$host_editor"
colours="$(host_colours_in "$shot" "$editor_x" "$editor_y" 870 650)"
editor_processes="$(host_descendants_named "$muse_pid" Virmol.editor-)"
in_process=0
grep -q "/Virmol.editor$" "/proc/$muse_pid/maps" 2>/dev/null && in_process=1
host_log "editor window $editor_id at $editor_x,$editor_y; $colours colours; editor library loaded: $in_process; editor process(es): ${editor_processes:-none}"
[ "${colours:-0}" -gt 16 ] ||
    host_verdict FAIL "the editor's area at $editor_x,$editor_y shows ${colours:-no} colour(s): not painted (screenshot $shot)"
[ -z "$editor_processes" ] || host_verdict FAIL "a Virmol.editor-process runs below MusE (PID $editor_processes)"
[ "$in_process" = 1 ] || host_verdict FAIL "the editor library is not loaded in MusE's process"
host_verdict PASS "the editor shows in MusE's own process at $editor_x,$editor_y, 870x650, $colours colours, no editor process; screenshot $shot"
