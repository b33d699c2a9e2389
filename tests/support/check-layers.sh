#!/bin/sh
# Rooms point one way. A room is a folder of the product at the second level (engine/dsp, gui/controls,
# standalone/audio, platform/os; plugin is one room; inside engine/core every folder is a room of its own).
# The product's parts stack as
#     platform <- engine <- plugin <- gui <- standalone
# and inside each part the rooms stack in the levels below, lowest first; rooms named on one level are
# siblings. A file may include its own room, the rooms of lower levels of its part and every room of a lower
# part; never a sibling, a room above it or a part above its own. A room that has no place here fails, and so
# does an include of one, so that a new room gets its place before anything includes it.
# Usage: check-layers.sh <source root>. Lists each offending include and fails when there is one.
root=${1:?usage: check-layers.sh <source root>}
cd "$root" || exit 2
[ -d engine ] || { echo "check-layers: no engine/ under $root" >&2; exit 2; }

# part:level|level|...; rooms of one level separated by spaces.
levels='platform:platform/os|platform/vst platform/jack|platform/audio platform/midi
engine:engine/core/services|engine/core/env|engine/core/events|engine/core/params|engine/core/signal|engine/core/programs|engine/dsp|engine/modulation|engine/voice|engine/effects|engine/instance
plugin:plugin
gui:gui/platform gui/resources|gui/palette|gui/env|gui/windows|gui/controls|gui/links gui/keyboard|gui/modulation gui/effects gui/program gui/info|gui/main|gui/library
standalone:standalone/host|standalone/frame|standalone/audio standalone/midi standalone/proxy|standalone/app
editorprocess:editorprocess'
parts="platform engine plugin gui standalone editorprocess"
# The parts' tiers, lowest first; parts of one tier (joined by commas) are siblings.
tiers="platform engine plugin gui standalone,editorprocess"

# Every source file ("file||", so that a file without includes still has its room checked), then every
# include of a product path ("file|line|included path").
offenders=$(
    for part in $parts; do
        [ -d "$part" ] && find "$part" -name '*.h' -o -name '*.cpp' | sed 's/$/||/'
    done
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](platform|engine|plugin|gui|standalone|editorprocess)/' \
        --include='*.h' --include='*.cpp' $parts 2>/dev/null |
        sed -E 's/^([^:]*):([0-9]+):[^<"]*[<"]([^>"]*)[>"].*$/\1|\2|\3/'
)
offenders=$(printf '%s\n' "$offenders" | awk -F'|' -v levels="$levels" -v tiers="$tiers" '
    BEGIN {
        nt = split(tiers, tierList, " ")
        for (i = 1; i <= nt; i++) {
            ns = split(tierList[i], siblings, ",")
            for (s = 1; s <= ns; s++) partRank[siblings[s]] = i
        }
        nl = split(levels, lines, "\n")
        for (i = 1; i <= nl; i++) {
            colon = index(lines[i], ":")
            part = substr(lines[i], 1, colon - 1)
            nlev = split(substr(lines[i], colon + 1), levelList, "|")
            for (l = 1; l <= nlev; l++) {
                nr = split(levelList[l], rooms, " ")
                for (r = 1; r <= nr; r++) { level[rooms[r]] = l; partOf[rooms[r]] = part }
            }
        }
    }
    function roomOf(path,    p, n) {
        n = split(path, p, "/")
        if (p[1] == "plugin" || p[1] == "editorprocess") return p[1]
        if (p[1] == "engine" && p[2] == "core") return n > 3 ? "engine/core/" p[3] : "engine/core"
        return n > 2 ? p[1] "/" p[2] : p[1]
    }
    $1 == "" { next }
    {
        from = roomOf($1)
        if (!(from in level)) { if (!(from in told)) print $1 ": room " from " has no place in the levels"; told[from] = 1; next }
        if ($3 == "") next
        to = roomOf($3)
        where = $1 ":" $2 ": " $3
        if (!(to in level)) print where "  (room " to " has no place in the levels)"
        else if (to == from) next
        else if (partRank[partOf[to]] > partRank[partOf[from]]) print where "  (" partOf[from] " includes " partOf[to] ", a part above it)"
        else if (partRank[partOf[to]] == partRank[partOf[from]] && partOf[to] != partOf[from]) print where "  (" partOf[from] " includes its sibling part " partOf[to] ")"
        else if (partOf[to] != partOf[from]) next
        else if (level[to] > level[from]) print where "  (" from " includes " to ", a room above it)"
        else if (level[to] == level[from]) print where "  (" from " includes its sibling " to ")"
    }')
if [ -n "$offenders" ]; then
    echo "includes against the rooms' order:"
    echo "$offenders"
    exit 1
fi
echo "every include stays in its room or goes down: $parts"

# The engine, the platform layers and the plug-in build and render without any GUI library.
offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]wx/(frame|window|panel|dc|gdicmn|toplevel)\.h[>"]' \
    --include='*.h' --include='*.cpp' engine platform plugin 2>/dev/null)
if [ -n "$offenders" ]; then
    echo "engine, platform or plugin includes the toolkit's GUI:"
    echo "$offenders"
    exit 1
fi
# GTK, GDK and X11 headers belong to gui/platform alone.
offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(gtk/|gdk/|X11/)' \
    --include='*.h' --include='*.cpp' engine platform plugin gui standalone editorprocess 2>/dev/null | grep -v '^gui/platform/')
if [ -n "$offenders" ]; then
    echo "GTK, GDK or X11 headers outside gui/platform:"
    echo "$offenders"
    exit 1
fi
echo "only gui/platform includes GTK, GDK or X11; the engine, platform and plug-in include no GUI toolkit"
