#!/usr/bin/env bash
# The game on a desktop with the accessibility bus, read by a screen-reader client.
# Runs inside scripts/desktop-session; $1 is the game's binary.
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
err=$(mktemp)
exec dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    launcher=$!
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$0" 2>"$2" &
    game=$!
    /usr/bin/python3 "$1/a11y_check.py"
    status=$?
    kill -TERM "$game"; wait "$game"; code=$?
    kill "$launcher" 2>/dev/null; wait "$launcher" 2>/dev/null
    [ "$code" -eq 0 ] || { echo "FAIL: the game exited with $code"; status=1; }
    if [ -s "$2" ]; then echo "FAIL: the game printed:"; cat "$2"; status=1; fi
    rm -f "$2"
    exit $status
' "$binary" "$here" "$err" 2> >(grep -v -E "Failed to set fd limit|Activating service|Successfully activated" >&2)
