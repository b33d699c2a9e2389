#!/bin/sh
# Layers point one way: only engine/core/instance, the room that assembles an instance, may include the
# voice, modulation and effect layers; the other rooms of engine/core include nothing above them.
# Usage: check-layers.sh <source root>. Lists each offending include and fails when there is one.
root=${1:?usage: check-layers.sh <source root>}
cd "$root" || exit 2
[ -d engine/core ] || { echo "check-layers: no engine/core under $root" >&2; exit 2; }

offenders=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]engine/(voice|modulation|effects)/' \
    --include='*.h' --include='*.cpp' engine/core | grep -v '^engine/core/instance/')
if [ -n "$offenders" ]; then
    echo "engine/core outside instance/ includes a higher layer:"
    echo "$offenders"
    exit 1
fi
echo "engine/core: no room outside instance/ includes voice, modulation or effects"
