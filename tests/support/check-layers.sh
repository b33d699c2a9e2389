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
