#!/usr/bin/env bash
# The game on a headless Wayland compositor: it starts, stays up, prints
# nothing (no warnings about positions, opacity or the tray it cannot have
# there) and ends cleanly with code 0 when asked to terminate.
set -uo pipefail
binary=$1
runtime=$(mktemp -d "${TMPDIR:-/tmp}/vornal-wayland.XXXXXX")
chmod 700 "$runtime"
weston_pid=""
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime
unset DISPLAY
weston --backend=headless-backend.so --socket=vornal-test --idle-time=0 --no-config \
    >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$runtime/vornal-test" ] && break; sleep 0.05; done
if [ ! -S "$runtime/vornal-test" ]; then
    echo "SKIP: weston could not start here"; cat "$runtime/weston.log"
    exit 77
fi

WAYLAND_DISPLAY=vornal-test QT_QPA_PLATFORM=wayland "$binary" >"$runtime/out" 2>&1 &
game=$!
sleep 1.5
if ! kill -0 "$game" 2>/dev/null; then
    wait "$game"; echo "FAIL: the game ended by itself with code $?"; cat "$runtime/out"; exit 1
fi
kill -TERM "$game"
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$game" 2>/dev/null; then
    kill -9 "$game"; echo "FAIL: the game did not end within 5 s of SIGTERM"; exit 1
fi
wait "$game"; code=$?
status=0
[ "$code" -eq 0 ] || { echo "FAIL: exit code $code"; status=1; }
if [ -s "$runtime/out" ]; then echo "FAIL: the game printed:"; cat "$runtime/out"; status=1; fi
[ $status -eq 0 ] && echo "wayland: started, stayed quiet, ended with 0"
exit $status
