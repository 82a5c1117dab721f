#!/usr/bin/env bash
# The game under a real status-notifier host: Debian's status-notifier-watcher
# and gtk-sni-tray-standalone, on a session bus of its own, on a private X
# desktop with a window manager and no X11 tray. The item is read over D-Bus;
# clicks and the menu go through the host's own window, as the player's would.
#
#   sni_host_test.sh GAME ICON_DIR     (inside scripts/desktop-session --wm)
set -uo pipefail
game=$1
icons=$2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/support/desktop-lib.sh
source "$here/../support/desktop-lib.sh"
python=/usr/bin/python3
[ -x "$python" ] || python=python3

if [ -z "${SNI_TEST_IN_BUS:-}" ]; then
    export SNI_TEST_IN_BUS=1
    # dbus-daemon reports each service it activates (the accessibility bus).
    exec dbus-run-session -- "$0" "$@" \
        2> >(grep -v -E "Failed to set fd limit|Activating service|Successfully activated|SpiRegistry daemon" >&2)
fi

tmp=$(mktemp -d)
[ -n "${SNI_TEST_KEEP:-}" ] && tmp=$SNI_TEST_KEEP && mkdir -p "$tmp"
failures=0 pids=() pid=""
ok() { echo "ok: $1"; }
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    [ -n "${SNI_TEST_KEEP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
is_visible() { [ -n "$(visible "$1")" ]; }
is_hidden() { [ -z "$(visible "$1")" ]; }
menu_open() { # a window of the host's other than its bar, menu-sized
    local w X Y WIDTH HEIGHT SCREEN WINDOW
    for w in $(xdotool search --onlyvisible --class gtk-sni-tray-standalone 2>/dev/null); do
        [ "$w" = "$bar" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$w")"
        [ "$WIDTH" -gt 20 ] && [ "$HEIGHT" -gt 20 ] && return 0
    done
    return 1
}
menu_closed() { ! menu_open; }

# Every translucency level the game gives its windows, for the fade-out.
rec=$tmp/levels.log
PYTHONPATH="$here/.." "$python" -m desktop_support.record record >"$rec" 2>"$tmp/recorder.err" &
pids+=($!)
wait_for 5 grep -q '^ready$' "$rec" || { echo "FAIL: the level log did not start: $(cat "$tmp/recorder.err")"; exit 1; }

# --- The host ------------------------------------------------------------------
status-notifier-watcher >"$tmp/watcher.log" 2>&1 &
pids+=($!)
gtk-sni-tray-standalone --top --beginning --size 32 >"$tmp/host.log" 2>&1 &
pids+=($!)
if ! wait_for 15 "$python" "$here/sni_item.py" host-ready; then
    echo "FAIL: no status-notifier host registered with the watcher"
    cat "$tmp/watcher.log" "$tmp/host.log"
    exit 1
fi
wait_for 10 sh -c 'xdotool search --onlyvisible --class gtk-sni-tray-standalone | grep -q .'
bar=$(xdotool search --onlyvisible --class gtk-sni-tray-standalone | head -n1)
eval "$(xdotool getwindowgeometry --shell "$bar")"
# The only icon, at the start of the bar, one bar-height square.
icon_x=$((X + HEIGHT / 2)) icon_y=$((Y + HEIGHT / 2))
click_icon() { xdotool mousemove "$icon_x" "$icon_y" click "$1"; }
choose_from_menu() { # number of Down presses: the host's own menu, by keyboard
    click_icon 3
    wait_for 5 menu_open || { fail "the host opened the item's menu"; return 1; }
    local keys=()
    for _ in $(seq "$1"); do keys+=(Down); done
    xdotool key "${keys[@]}" Return
    wait_for 5 menu_closed || fail "the host's menu closed"
}

# --- The game --------------------------------------------------------------------
rec_from=$(wc -l <"$rec")
"$game" >"$tmp/game.out" 2>"$tmp/game.err" &
pid=$!
if wait_for 10 is_visible "Ворналь"; then ok "the main window is shown"; else fail "the main window is shown"; exit 1; fi
main=$(visible "Ворналь")
if wait_for 10 sh -c "'$python' '$here/sni_item.py' item >'$tmp/item'"; then
    ok "the game's icon registered with the watcher: $(cat "$tmp/item")"
    read -r service path <"$tmp/item"
    "$python" "$here/sni_item.py" check "$service" "$path" "$icons" | tee "$tmp/check"
    grep -q '^FAIL' "$tmp/check" && failures=$((failures + $(grep -c '^FAIL' "$tmp/check")))
else
    fail "the game's icon registered with the watcher"
fi

# Secondary windows: Help from the main window's button, About from the host's menu.
xdotool mousemove --window "$main" 112 374 click 1
if wait_for 5 is_visible "Справка"; then ok "the Help button opens Help"; else fail "the Help button opens Help"; fi
choose_from_menu 1
if wait_for 5 is_visible "О программе"; then
    ok '"О программе" in the host'"'"'s menu opens About'
else
    fail '"О программе" in the host'"'"'s menu opens About'
fi

help=$(visible "Справка") about=$(visible "О программе")
# By window, not by search: a search that meets a window going away fails,
# and an empty answer would look like a hidden window.
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
all_hidden() { local w; for w in "$main" "$help" "$about"; do ! mapped "$w" || return 1; done; }
all_shown() { local w; for w in "$main" "$help" "$about"; do mapped "$w" || return 1; done; }
in_client_list() { xprop -root _NET_CLIENT_LIST | grep -Eq "$(printf '0x%x' "$main")(,|\$)"; }
not_in_client_list() { ! in_client_list; }
for round in 1 2; do
    xdotool windowminimize "$main"
    if wait_for 5 all_hidden; then
        ok "round $round: a minimise sends the main window, Help and About to the tray"
    else
        fail "round $round: a minimise sends the main window, Help and About to the tray"
    fi
    if wait_for 5 not_in_client_list; then ok "round $round: no taskbar entry is left"; else fail "round $round: no taskbar entry is left"; fi
    # One left click on the icon is one activation, and that brings it all back.
    click_icon 1
    if wait_for 5 all_shown; then
        ok "round $round: one click on the icon in the host restores all three windows"
    else
        fail "round $round: one click on the icon in the host restores all three windows"
    fi
    if xprop -id "$main" _NET_WM_STATE | grep -q HIDDEN; then
        fail "round $round: the main window is no longer minimised"
    else
        ok "round $round: the main window is no longer minimised"
    fi
done

# "Выход": the fade-out runs, the program ends with code 0.
choose_from_menu 2
if wait_for 10 sh -c "! kill -0 $pid 2>/dev/null"; then
    wait "$pid"
    code=$?
    pid=""
    if [ "$code" -eq 0 ]; then ok '"Выход" in the host'"'"'s menu ends the game with code 0'; else
        fail '"Выход" in the host'"'"'s menu ends the game with code 0 (got '"$code"')'; fi
else
    fail '"Выход" in the host'"'"'s menu ends the game'
fi
wait_for 2 sh -c "tail -n +$((rec_from + 1)) '$rec' | grep -q '^[0-9]* $main destroyed\$'"
tail -n +$((rec_from + 1)) "$rec" >"$tmp/exit.levels"
if problem=$(PYTHONPATH="$here/.." "$python" -m desktop_support.record fadeout "$tmp/exit.levels" "$main"); then
    ok "the main window faded out from 240 to 0 first"
else
    fail "the main window faded out from 240 to 0 first: $problem"
fi
if [ -s "$tmp/game.err" ] || [ -s "$tmp/game.out" ]; then
    fail "the game printed nothing"
    head -c 2000 "$tmp/game.out" "$tmp/game.err"
else
    ok "the game printed nothing"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
