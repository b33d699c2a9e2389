# Shared by the real-host checks (check-ardour.sh, check-muse.sh); sourced, not run. A check runs a host
# under a virtual display of its own with private home and XDG folders in a scratch folder, waits for the
# plug-in's editor, takes a screenshot, judges it and prints PASS or FAIL with the reason. Every process it
# starts is remembered by its PID and stopped by that PID at the end, with whatever those processes left
# running below them.

host_started_pids=()
host_scratch=""
host_keep_scratch=0

# The check's arguments: the build folder (default build/release) and the display number (default $1); the
# screenshot's path and whether the scratch folder is kept from VIRMOL_HOST_SHOT and VIRMOL_HOST_KEEP.
host_arguments() {
    local defaultDisplay="$1"
    shift
    build="$(cd "${1:-$root/build/release}" 2>/dev/null && pwd)" || host_verdict FAIL "no build folder ${1:-}"
    display="${2:-$defaultDisplay}"
    shot="${VIRMOL_HOST_SHOT:-$PWD/$host_name-editor.png}"
    host_keep_scratch="${VIRMOL_HOST_KEEP:-0}"
}

host_log() { echo "[$host_name] $*" >&2; }

# Ends the check: PASS or FAIL with the reason, exit code 0 or 1.
host_verdict() {
    local verdict="$1" reason="$2"
    echo "$verdict: $host_name: $reason"
    [ "$verdict" = PASS ] && exit 0
    exit 1
}

host_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || host_verdict FAIL "$tool is not installed"
    done
}

# The processes below a PID, children before their parents' siblings (from /proc, no names involved).
host_descendants() {
    local parent="$1" child
    for child in $(ps -o pid= --ppid "$parent" 2>/dev/null); do
        echo "$child"
        host_descendants "$child"
    done
}

# Stops a process and everything below it, by PID: TERM, then KILL after a few seconds.
host_stop_tree() {
    local top="$1" pids pid waited
    pids="$(host_descendants "$top") $top"
    for pid in $pids; do kill -TERM "$pid" 2>/dev/null; done
    for waited in $(seq 1 30); do
        local alive=0
        for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [ "$alive" = 0 ] && break
        sleep 0.2
    done
    for pid in $pids; do kill -KILL "$pid" 2>/dev/null; done
    wait "$top" 2>/dev/null || true
}

host_cleanup() {
    local i
    # The last started first: the host before the servers it used.
    for ((i = ${#host_started_pids[@]} - 1; i >= 0; i--)); do
        host_stop_tree "${host_started_pids[$i]}"
    done
    if [ -n "$host_scratch" ] && [ "$host_keep_scratch" = 0 ]; then
        rm -rf "$host_scratch"
    elif [ -n "$host_scratch" ]; then
        host_log "kept $host_scratch"
    fi
}

# Runs a command in the background with its output in the scratch folder; remembers its PID in host_pid.
host_start() {
    local logName="$1"
    shift
    "$@" >"$host_scratch/$logName.log" 2>&1 &
    host_pid=$!
    host_started_pids+=("$host_pid")
}

# The scratch folder, private home and XDG folders, and the plug-in with its files in a folder of its own.
host_prepare() {
    local build="$1"
    host_scratch="$(mktemp -d "/tmp/virmol-$host_name-XXXXXX")"
    trap host_cleanup EXIT
    export HOME="$host_scratch/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_RUNTIME_DIR="$host_scratch/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    host_plugin_dir="$host_scratch/vst"
    mkdir -p "$host_plugin_dir"
    local file
    for file in Virmol.so Virmol.editor Virmol.editor-process; do
        [ -f "$build/$file" ] || host_verdict FAIL "$build/$file is missing (build the project first)"
        cp "$build/$file" "$host_plugin_dir/"
    done
    # Dated a minute back: a host's scan cache written in the same second as the copy counts as older than
    # the plug-in (Ardour then ignores the cached plug-in).
    touch -d '-1 minute' "$host_plugin_dir"/*
    export LXVST_PATH="$host_plugin_dir"
    unset VIRMOL_EDITOR
}

# A virtual display of our own on :$1.
host_start_display() {
    local number="$1" waited
    [ -e "/tmp/.X11-unix/X$number" ] && host_verdict FAIL "display :$number is taken; give another number"
    host_start xvfb Xvfb ":$number" -screen 0 1600x1200x24 -nolisten tcp
    for waited in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$number" ] && break
        sleep 0.1
    done
    export DISPLAY=":$number"
    xdpyinfo >/dev/null 2>&1 || host_verdict FAIL "Xvfb did not start on :$number"
}

# The editor's window: the shown window of 870 x 650 (the editor's size) as "id x y" on the screen, empty
# when there is none yet.
host_find_editor_window() {
    xwininfo -root -tree 2>/dev/null |
        awk '$0 ~ / 870x650\+-?[0-9]+\+-?[0-9]+ +\+-?[0-9]+\+-?[0-9]+$/ {
                 split($NF, at, "+"); print $1, at[2], at[3]; exit }'
}

# Waits up to $1 seconds for the editor's window while the host (PID $2) runs; sets host_editor (id x y), or
# leaves it empty and answers 1.
host_wait_for_editor() {
    local seconds="$1" host="$2" waited
    host_editor=""
    for waited in $(seq 1 $((seconds * 2))); do
        kill -0 "$host" 2>/dev/null || return 1
        host_editor="$(host_find_editor_window)"
        [ -n "$host_editor" ] && xwininfo -id "${host_editor%% *}" 2>/dev/null | grep -q "IsViewable" && return 0
        host_editor=""
        sleep 0.5
    done
    return 1
}

# A screenshot of the whole screen into $1 (PNG).
host_screenshot() {
    import -window root "$1" 2>/dev/null || { xwd -root -silent | convert xwd:- "$1"; }
}

# The number of distinct colours of the screenshot $1 in the rectangle (x y width height).
host_colours_in() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -format "%k" info:
}

# The processes below a PID whose command name starts with $2 (the kernel keeps 15 characters of it).
host_descendants_named() {
    local pid
    for pid in $(host_descendants "$1"); do
        case "$(cat "/proc/$pid/comm" 2>/dev/null)" in "$2"*) echo "$pid" ;; esac
    done
}
