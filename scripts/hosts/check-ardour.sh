#!/usr/bin/env bash
# Checks that Debian's Ardour 7 (GTK 2 in its process) shows Virmol's editor in its plug-in window, through
# the editor process. For a developer's machine (`apt-get install ardour imagemagick x11-utils`); CI has no
# Ardour.
#
#   scripts/hosts/check-ardour.sh [build folder] [display number]
#
# The build folder (default build/release) holds Virmol.so, Virmol.editor and Virmol.editor-process. The
# check runs on a virtual display of its own (default :95; Xvfb is started and stopped by the script), with
# private HOME and XDG folders in a scratch folder under /tmp: it scans the plug-in with Ardour's scanner,
# makes a session with ardour7-lua (the dummy audio back-end, one MIDI track with Virmol on it), marks the
# plug-in's window visible in the session file, and starts Ardour with a user configuration that starts the
# engine by itself and skips the first-run dialogs. Ardour then opens the plug-in's window on its own.
# PASS when, within 60 s, an editor window of 870 x 650 shows painted (not one colour), and a
# Virmol.editor-process runs below Ardour; FAIL with the reason otherwise. The screenshot is kept as
# ardour-editor.png in the current folder (VIRMOL_HOST_SHOT=<path> chooses another), and the scratch
# folder when VIRMOL_HOST_KEEP=1. Exit code 0 on PASS, 1 on FAIL. Every process started is stopped by PID.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
host_name=ardour
. "$root/scripts/hosts/common.sh"
host_arguments 95 "$@"

host_need ardour ardour7-lua Xvfb xdpyinfo xwininfo import convert python3
scanner=/usr/lib/ardour7/ardour-vst-scanner
[ -x "$scanner" ] || host_verdict FAIL "$scanner is missing"
host_prepare "$build"

# Debian's 7.3 build misbehaves in its AVX-512 routines on some processors: offer it SSE, AVX and FMA only.
fpu=15
grep -qw avx /proc/cpuinfo && fpu=$((fpu + 16))
grep -qw fma /proc/cpuinfo && fpu=$((fpu + 64))
export ARDOUR_FPU_FLAGS=$fpu

host_log "scanning the plug-in"
LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -f "$host_plugin_dir/Virmol.so" >"$host_scratch/scan.log" 2>&1 ||
    host_verdict FAIL "Ardour's scanner refused the plug-in (see $host_scratch/scan.log)"
grep -q "Found Plugin" "$host_scratch/scan.log" || host_verdict FAIL "Ardour's scanner found no plug-in"

host_log "making the session"
session="$host_scratch/session"
cat >"$host_scratch/session.lua" <<EOF
AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session("$session", "S", 48000)
assert(s, "no session")
local info = ARDOUR.LuaAPI.new_plugin_info("Virmol", ARDOUR.PluginType.LXVST)
assert(not info:isnil(), "no plug-in named Virmol")
local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
local audio = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
s:new_midi_track(midi, audio, true, info, nil, nil, 1, "Synth", ARDOUR.PresentationInfo.max_order,
                 ARDOUR.TrackMode.Normal, true, false)
s:save_state("", false, false, false, false, false)
close_session()
EOF
timeout 120 ardour7-lua "$host_scratch/session.lua" >"$host_scratch/session.log" 2>&1 </dev/null
[ -f "$session/S.ardour" ] || host_verdict FAIL "ardour7-lua made no session (see $host_scratch/session.log)"
# The plug-in's window marked visible, so that the GUI opens it with the session.
python3 - "$session/S.ardour" <<'EOF' || host_verdict FAIL "the session has no Virmol processor"
import sys, xml.etree.ElementTree as ET
path = sys.argv[1]
tree = ET.parse(path)
root = tree.getroot()
name = None
for route in root.iter("Route"):
    for processor in route.iter("Processor"):
        if processor.get("type") == "lxvst":
            name = "P-%s-%s" % (route.get("id"), processor.get("id"))
if name is None:
    sys.exit(1)
extra = root.find("Extra") if root.find("Extra") is not None else ET.SubElement(root, "Extra")
ui = extra.find("UI") if extra.find("UI") is not None else ET.SubElement(extra, "UI")
ET.SubElement(ui, "Window", {"name": name, "visible": "1", "x-off": "0", "y-off": "0", "x-size": "-1",
                             "y-size": "-1", "custom-ui": "1"})
tree.write(path, encoding="UTF-8", xml_declaration=True)
EOF

# A user whose first-run dialogs are done, the dummy back-end shown and started by itself with the devices
# the session names.
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="check-announcements" value="0"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup backend="None (Dummy)">
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Silence" input-device="Silence" output-device="Silence"
               sample-rate="48000" buffer-size="1024" n-periods="2" input-latency="0" output-latency="0"
               input-channels="0" output-channels="0" active="1" use-buffered-io="0" midi-option="None (Dummy)"
               lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

host_start_display "$display"
host_log "starting Ardour"
host_start ardour ardour -n -a "$session/S.ardour"
ardour_pid=$host_pid
host_wait_for_editor 60 "$ardour_pid"
sleep 2 # the editor's first paint and its timer's first ticks
host_screenshot "$shot" || host_verdict FAIL "no screenshot"
kill -0 "$ardour_pid" 2>/dev/null || host_verdict FAIL "Ardour ended (see $host_scratch/ardour.log)"
editor_processes="$(host_descendants_named "$ardour_pid" Virmol.editor-)"
proxy_lines="$(grep -h "CEditorProxy" "$XDG_DATA_HOME"/Virmol/Virmol_*_Log.txt 2>/dev/null)"
[ -n "$host_editor" ] ||
    host_verdict FAIL "no 870x650 editor window within 60 s (screenshot $shot; plug-in log: ${proxy_lines:-nothing})"
read -r editor_id editor_x editor_y <<<"$host_editor"
colours="$(host_colours_in "$shot" "$editor_x" "$editor_y" 870 650)"
host_log "editor window $editor_id at $editor_x,$editor_y; $colours colours; editor process(es): ${editor_processes:-none}"
[ "${colours:-0}" -gt 16 ] ||
    host_verdict FAIL "the editor's area at $editor_x,$editor_y shows ${colours:-no} colour(s): not painted (screenshot $shot)"
[ -n "$editor_processes" ] || host_verdict FAIL "no Virmol.editor-process runs below Ardour"
host_verdict PASS "the editor shows in Ardour's plug-in window at $editor_x,$editor_y, 870x650, $colours colours, from Virmol.editor-process (PID $editor_processes); screenshot $shot"
