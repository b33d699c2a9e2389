#!/bin/sh
# Layers point one way. The engine's rooms stack as
#     core <- dsp <- modulation <- voice <- effects
# and a file may include its own room and the rooms below it, never one above. engine/core/instance, the room
# that assembles an instance, is the one exception: it may include every room. A room of engine/ that is not
# in the stack fails too, so that a new room gets its place before anything includes it.
# Usage: check-layers.sh <source root>. Lists each offending include and fails when there is one.
root=${1:?usage: check-layers.sh <source root>}
cd "$root" || exit 2
[ -d engine/core ] || { echo "check-layers: no engine/core under $root" >&2; exit 2; }

layers="core dsp modulation voice effects"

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
            if (index($0, "engine/core/instance/") == 1)
                next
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
echo "engine: every include stays in its room or goes down ($layers; engine/core/instance assembles them all)"
