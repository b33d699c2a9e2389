#!/bin/sh
# Layers point one way. The engine's rooms stack as
#     core <- dsp <- modulation <- voice <- effects <- instance
# and a file may include its own room and the rooms below it, never one above; engine/instance, the room that
# assembles an instance, sits on top. A room of engine/ that is not in the stack fails too, so that a new room
# gets its place before anything includes it.
# Usage: check-layers.sh <source root>. Lists each offending include and fails when there is one.
root=${1:?usage: check-layers.sh <source root>}
cd "$root" || exit 2
[ -d engine/core ] || { echo "check-layers: no engine/core under $root" >&2; exit 2; }

layers="core dsp modulation voice effects instance"

for dir in engine/*/; do
    room=$(basename "$dir")
    case " $layers " in
    *" $room "*) ;;
    *) unplaced="$unplaced engine/$room" ;;
    esac
done
if [ -n "$unplaced" ]; then
    echo "rooms of engine/ without a place in the layers ($layers):$unplaced"
    exit 1
fi

# grep prints file:line:text; awk compares the rank of the including file's room with the included one's.
offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]engine/' \
    --include='*.h' --include='*.cpp' engine |
    awk -v layers="$layers" '
        BEGIN { n = split(layers, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
        {
            split($0, fromParts, "/")
            from = fromParts[2]
            match($0, /[<"]engine\/[^\/]+\//)
            to = substr($0, RSTART + 8, RLENGTH - 9)
            if (!(to in rank) || rank[to] > rank[from])
                print
        }')
if [ -n "$offenders" ]; then
    echo "includes that climb from a room to one above it ($layers):"
    echo "$offenders"
    exit 1
fi
echo "engine: every include stays in its room or goes down ($layers)"

# The editor sits on top: gui/ includes the engine, never the other way, so the engine builds and renders
# without any GUI library. The plug-in knows only the editor library's agreement (gui/library/EditorLibraryAbi.h).
offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](gui/|wx/(frame|window|panel|dc|gdicmn|toplevel)\.h)' \
    --include='*.h' --include='*.cpp' engine platform plugin 2>/dev/null | grep -v 'gui/library/EditorLibraryAbi\.h')
if [ -n "$offenders" ]; then
    echo "engine, platform or plugin includes the editor:"
    echo "$offenders"
    exit 1
fi
# GTK, GDK and X11 headers belong to gui/platform alone.
offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(gtk/|gdk/|X11/)' \
    --include='*.h' --include='*.cpp' engine platform plugin gui 2>/dev/null | grep -v '^gui/platform/')
if [ -n "$offenders" ]; then
    echo "GTK, GDK or X11 headers outside gui/platform:"
    echo "$offenders"
    exit 1
fi
echo "gui: the engine, platform and plugin include no editor code; only gui/platform includes GTK, GDK or X11"
