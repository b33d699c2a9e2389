#!/bin/sh
# The layers check on small planted trees: each case is one include planted into a tree that passes on its
# own, and the check must pass or fail as the case says. A check that passes everything would let the rooms
# grow back into each other unnoticed.
# Usage: check-layers-test.sh <path of check-layers.sh>.
check=${1:?usage: check-layers-test.sh <check-layers.sh>}
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT

# A tree in which every room includes the one below it.
plant_base_tree() {
    rm -rf "$work/tree"
    for room in core/params dsp modulation voice effects instance; do
        mkdir -p "$work/tree/engine/$room"
    done
    echo '#pragma once' >"$work/tree/engine/core/params/Base.h"
    echo '#include "engine/core/params/Base.h"' >"$work/tree/engine/dsp/Dsp.h"
    echo '#include "engine/dsp/Dsp.h"' >"$work/tree/engine/modulation/Mod.h"
    echo '#include "engine/modulation/Mod.h"' >"$work/tree/engine/voice/Voice.h"
    echo '#include "engine/voice/Voice.h"' >"$work/tree/engine/effects/Effect.h"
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
done <<'EOF'
0||
0|engine/instance/CPlugIn.cpp|#include "engine/effects/Effect.h"
0|engine/effects/Effect.cpp|#include "engine/dsp/Dsp.h"
0|engine/voice/osc/Osc.cpp|  #  include "engine/voice/Voice.h"
1|engine/core/params/Param.cpp|#include "engine/dsp/Dsp.h"
1|engine/dsp/wavetable/Table.h|#include "engine/modulation/Mod.h"
1|engine/modulation/lfo/Lfo.h|#include <engine/voice/Voice.h>
1|engine/voice/filter/Filter.h|#include "engine/effects/Effect.h"
1|engine/dsp/Dsp.cpp|    #include "engine/voice/Voice.h"
1|engine/gui/Window.h|#pragma once
1|engine/voice/Voice.cpp|#include "engine/gui/Window.h"
EOF

[ "$failures" -eq 0 ] || exit 1
echo "check-layers: every planted case passed or failed as expected"
