#!/usr/bin/env bash
# The whole game played by keyboard with the screen reader Orca listening.
# Runs inside scripts/desktop-session --full; $1 is the game's binary.
#
# Orca gets a preferences folder of its own and no speech synthesiser: it
# still writes every utterance to its debug log, and that is what the check
# reads. The log stays in ORCA_ARTIFACTS when that is set.
set -uo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vornal-orca.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefs"
cat >"$work/prefs/user-settings.conf" <<'JSON'
{"general": {"speechServerFactory": "", "enableBraille": false, "enableBrailleMonitor": false},
 "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"]}}}
JSON

dbus-run-session -- bash -c '
    here=$1 work=$2 binary=$3
    source "$here/../support/desktop-lib.sh"
    bus_up() { dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
                   org.a11y.Bus.GetAddress >/dev/null 2>&1; }
    orca_ready() { grep -q "SPEECH OUTPUT" "$work/orca.log" 2>/dev/null; }
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    launcher=$!
    wait_for 20 bus_up || { echo "FAIL: no accessibility bus"; exit 1; }
    # Orca refuses to start while any other Orca of this user runs, on any
    # display: a second test run on the same machine waits for the first.
    no_other_orca() { ! pgrep -u "$(id -u)" -x orca >/dev/null; }
    wait_for 180 no_other_orca || { echo "FAIL: another Orca of this user kept running"; exit 1; }
    /usr/bin/python3 "$here/orca_line_buffered.py" -u "$work/prefs" --debug-file="$work/orca.log" \
        >"$work/orca.out" 2>&1 &
    orca=$!
    wait_for 60 orca_ready || { echo "FAIL: Orca did not start"; cat "$work/orca.out"; exit 1; }
    "$binary" 2>"$work/game.err" &
    game=$!
    /usr/bin/python3 "$here/orca_check.py" "$work/orca.log"
    status=$?
    kill -TERM "$game"; wait "$game"; code=$?
    kill "$orca" 2>/dev/null; wait "$orca" 2>/dev/null
    kill "$launcher" 2>/dev/null; wait "$launcher" 2>/dev/null
    [ "$code" -eq 0 ] || { echo "FAIL: the game exited with $code"; status=1; }
    # Qt waits 100 ms for the reader to say whether it wants a key; a reader
    # busy with a reset'"'"'s hundred state changes answers later, Qt says so
    # and hands the key on all the same. Anything else printed is a fault.
    grep -v "^QSpiApplication::keyEventError .*NoReply" "$work/game.err" >"$work/game.other"
    if [ -s "$work/game.other" ]; then echo "FAIL: the game printed:"; cat "$work/game.other"; status=1; fi
    if [ -n "${ORCA_ARTIFACTS:-}" ]; then mkdir -p "$ORCA_ARTIFACTS"; cp "$work/orca.log" "$ORCA_ARTIFACTS/"; fi
    exit $status
' orca "$here" "$work" "$binary" 2> >(grep -v -E "Failed to set fd limit|Activating service|Successfully activated" >&2)
