#!/usr/bin/env bash
# Runs a command as a client of a Wayland compositor of its own: Debian's weston, drawing into a
# window of the X display it is started on (xvfb-run gives one). Key presses and clicks sent to
# that display through XTEST reach weston as a real keyboard and mouse, and weston passes them on
# to its clients as a desktop would. weston's debug protocol lets the tests read its stacking
# order (weston-debug scene-graph).
set -euo pipefail

if [ -z "${DISPLAY:-}" ]; then
    echo "under_weston.sh: no X display for weston to draw into (use xvfb-run)" >&2
    exit 1
fi
runtime="$(mktemp -d)"
chmod 700 "$runtime"
weston_pid=""
cleanup() {
    if [ -n "$weston_pid" ]; then
        kill "$weston_pid" 2>/dev/null || true
        wait "$weston_pid" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR="$runtime"
# No input method: weston's on-screen keyboard would sit between the keys and the program.
printf '[core]\nidle-time=0\n[input-method]\npath=/bin/true\n' >"$runtime/weston.ini"
weston --config="$runtime/weston.ini" --backend=x11-backend.so --use-pixman \
    --socket=merkbox-test --width=1200 --height=760 --debug >"$runtime/weston.log" 2>&1 &
weston_pid=$!
export WAYLAND_DISPLAY=merkbox-test

# The desktop is ready once its shell has put up the panel.
ready=""
for _ in $(seq 100); do
    if ! kill -0 "$weston_pid" 2>/dev/null; then
        break
    fi
    if [ -S "$runtime/merkbox-test" ] &&
        timeout 5 weston-debug scene-graph 2>/dev/null | grep -q "panel for output"; then
        ready=1
        break
    fi
    sleep 0.1
done
if [ -z "$ready" ]; then
    echo "under_weston.sh: weston does not start" >&2
    cat "$runtime/weston.log" >&2
    exit 1
fi

status=0
QT_QPA_PLATFORM=wayland MERKBOX_TEST_WESTON=1 "$@" || status=$?
exit "$status"
