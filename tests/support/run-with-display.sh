#!/bin/sh
# Runs a command on a display: the one ctest handed the test from its resource file (a "display" resource
# whose id is the display number), else the one in DISPLAY when set, else a private Xvfb started here
# (24-bit, fixed screen size, no TCP) and stopped by its PID when the command ends. Fails when none is
# possible, so that drawing tests never pass unseen on a machine without a display.
# Usage: run-with-display.sh <command> [arguments...]
[ $# -gt 0 ] || { echo "usage: run-with-display.sh <command> [arguments...]" >&2; exit 2; }

# ctest passes the resource as "id:<number>,slots:1".
if [ -n "$CTEST_RESOURCE_GROUP_0_DISPLAY" ]; then
    number=${CTEST_RESOURCE_GROUP_0_DISPLAY#id:}
    DISPLAY=":${number%%,*}"
    export DISPLAY
    exec "$@"
fi
# Listing a test binary's tests draws nothing.
case " $* " in *" --gtest_list_tests "*) exec "$@" ;; esac
if [ -n "$DISPLAY" ]; then
    exec "$@"
fi
command -v Xvfb >/dev/null 2>&1 || { echo "run-with-display: no DISPLAY and no Xvfb" >&2; exit 1; }

work=$(mktemp -d) || exit 1
# Xvfb picks a free display number itself and writes it to the descriptor given with -displayfd.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
stop_xvfb() {
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap stop_xvfb EXIT INT TERM

tries=0
while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
    tries=$((tries + 1))
done
[ -s "$work/display" ] || { echo "run-with-display: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
"$@"
