#!/bin/sh
# The layers check on small planted trees: each case is one include planted into a tree that passes on its
# own, and the check must pass or fail as the case says. Several of the failing cases are circles: the planted
# include runs against one of the base tree's, so that two rooms would include each other. A check that passes
# everything would let the rooms grow back into each other unnoticed.
# Usage: check-layers-test.sh <path of check-layers.sh>.
check=${1:?usage: check-layers-test.sh <check-layers.sh>}
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

# A tree with one header per room that includes the room named after it (a room of a lower level or of the
# part below): every room in its place, nothing climbing.
plant_base_tree() {
    rm -rf "$work/tree"
    while read -r room below; do
        mkdir -p "$work/tree/$room"
        {
            echo '#pragma once'
            [ -n "$below" ] && echo "#include \"$below/Room.h\""
        } >"$work/tree/$room/Room.h"
    done <<'ROOMS'
platform/os
platform/vst platform/os
platform/jack platform/os
platform/audio platform/jack
engine/core/services platform/os
engine/core/env engine/core/services
engine/core/events engine/core/env
engine/core/params engine/core/events
engine/core/signal engine/core/params
engine/core/programs engine/core/signal
engine/dsp engine/core/programs
engine/modulation engine/dsp
engine/voice engine/modulation
engine/effects engine/voice
engine/instance engine/effects
plugin engine/instance
gui/platform platform/os
gui/palette gui/platform
gui/env gui/palette
gui/windows gui/env
gui/controls gui/windows
gui/links gui/controls
gui/keyboard gui/controls
gui/modulation gui/links
gui/main gui/modulation
gui/library gui/main
standalone/host plugin
standalone/frame standalone/host
standalone/audio standalone/frame
standalone/midi standalone/frame
standalone/proxy standalone/frame
standalone/app standalone/proxy
editorprocess gui/main
ROOMS
}

failures=0
# expected exit code | file planted | its include line
while IFS='|' read -r expected file line; do
    plant_base_tree
    if [ -n "$file" ]; then
        mkdir -p "$(dirname "$work/tree/$file")"
        printf '%s\n' "$line" >>"$work/tree/$file"
    fi
    sh "$check" "$work/tree" >"$work/out" 2>&1
    rc=$?
    if [ "$rc" -ne "$expected" ]; then
        echo "FAIL: $file <- '$line': exit $rc, expected $expected"
        cat "$work/out"
        failures=$((failures + 1))
    fi
done <<'CASES'
0||
0|engine/instance/CPlugIn.cpp|#include "engine/effects/Room.h"
0|engine/effects/reverb/CReverb.cpp|#include "engine/core/services/Room.h"
0|engine/voice/osc/Osc.cpp|  #  include "engine/voice/Room.h"
0|gui/controls/Gauge.cpp|#include "engine/instance/Room.h"
0|standalone/app/App.cpp|#include <plugin/Room.h>
0|standalone/proxy/Proxy.cpp|#include "standalone/frame/Room.h"
1|engine/core/events/Midi.cpp|#include "engine/core/params/Room.h"
1|engine/core/params/Param.cpp|#include "engine/dsp/Room.h"
1|engine/dsp/wavetable/Table.h|#include "engine/modulation/Room.h"
1|engine/modulation/lfo/Lfo.h|#include <engine/voice/Room.h>
1|engine/voice/filter/Filter.h|    #include "engine/instance/Room.h"
1|engine/core/env/Env.h|#include "engine/core/events/Room.h"
1|gui/windows/Window.cpp|#include "gui/controls/Room.h"
1|gui/palette/Colours.cpp|#include "gui/windows/Room.h"
1|gui/env/Services.cpp|#include "gui/main/Room.h"
1|gui/keyboard/Keys.cpp|#include "gui/links/Room.h"
1|standalone/audio/Audio.cpp|#include "standalone/proxy/Room.h"
1|standalone/midi/Midi.cpp|#include "standalone/audio/Room.h"
1|standalone/frame/Frame.cpp|#include "standalone/audio/Room.h"
1|engine/voice/Voice.cpp|#include "gui/windows/Room.h"
1|platform/os/Paths.cpp|#include "engine/core/services/Room.h"
1|platform/vst/Abi.h|#include "platform/jack/Room.h"
0|platform/midi/Inputs.cpp|#include "platform/jack/Room.h"
1|plugin/Entry.cpp|#include "gui/library/Room.h"
1|gui/main/Editor.cpp|#include "standalone/app/Room.h"
0|editorprocess/Main.cpp|#include "gui/library/Room.h"
0|editorprocess/link/Link.cpp|#include "editorprocess/Room.h"
1|editorprocess/Main.cpp|#include "standalone/proxy/Room.h"
1|standalone/app/App.cpp|#include "editorprocess/Room.h"
1|gui/main/Editor.cpp|#include "editorprocess/Room.h"
1|editorprocess/Main.cpp|#include <X11/Xlib.h>
1|engine/gui/Window.h|#pragma once
1|engine/core/Loose.h|#pragma once
1|engine/voice/Voice.cpp|#include "engine/sound/Room.h"
1|standalone/extra/Thing.cpp|#pragma once
1|engine/dsp/Dsp.cpp|#include <wx/frame.h>
1|gui/controls/Text.cpp|#include <gtk/gtk.h>
0|gui/platform/Native.cpp|#include <X11/Xlib.h>
CASES

[ "$failures" -eq 0 ] || exit 1
echo "check-layers: every planted case passed or failed as expected"
