#!/usr/bin/env bash
# The real program on private X desktops that lack something or misbehave:
# no window manager, no compositor, a tray host that comes and goes, a
# screen smaller than the stored window positions, and close requests at bad
# moments or in bursts. Every case ends with no crash or hang, no window
# stranded off-screen or hidden for good, exit code 0 when the program is
# asked to end, and nothing printed by the program.
#
#   fault_matrix.sh GROUP PROGRAM
#
# GROUP picks the desktop (desktop_flags) and the cases run on it (the
# cases_* functions); the script starts that desktop itself through
# scripts/desktop-session and runs again inside it.
set -uo pipefail

group=${1:?usage: fault_matrix.sh GROUP PROGRAM}
prog=${2:?usage: fault_matrix.sh GROUP PROGRAM}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

desktop_flags() {
    case $1 in
        no_wm) echo "" ;;
        no_compositor) echo "--wm" ;;
        tray_host) echo "--wm --compositor" ;;
        closing) echo "--wm --compositor" ;;
        small_640x480) echo "--full --size 640x480" ;;
        small_400x300) echo "--full --size 400x300" ;;
        small_400x300_no_wm) echo "--size 400x300" ;;
        descriptors | signals | link | scale) echo "--wm --compositor" ;;
        no_display) echo "" ;;
        *) return 1 ;;
    esac
}

if [ -z "${FAULTS_ON_DESKTOP:-}" ]; then
    flags=$(desktop_flags "$group") || { echo "fault_matrix: unknown group $group" >&2; exit 2; }
    # The run inside the desktop leaves this file behind. Without it the
    # desktop itself did not come up (Xvfb can lose a race for a display
    # number to servers starting beside it), which is worth another try.
    started=$(mktemp -u "${TMPDIR:-/tmp}/vornal-faults-started.XXXXXX")
    for attempt in 1 2 3; do
        # shellcheck disable=SC2086 # the flags are words
        FAULTS_ON_DESKTOP=$started "$here/../../scripts/desktop-session" $flags -- "$0" "$group" "$prog"
        rc=$?
        [ -e "$started" ] && break
        echo "fault_matrix: the desktop did not start (attempt $attempt)" >&2
    done
    rm -f "$started"
    exit "$rc"
fi
: >"$FAULTS_ON_DESKTOP"

# xprop prints titles as UTF-8 only under a UTF-8 locale.
export LC_ALL=C.UTF-8
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vornal-faults.XXXXXX")
python=/usr/bin/python3
[ -x "$python" ] || python=python3

UNIT=16843009 # Qt writes level L as L * 0x01010101
CLIENT_H=377  # the main window's client area, under its menu bar
EXIT_BOUND=3  # seconds a close request may take to end the program

failures=()
pid="" recorder="" trayer_pid=""

source "$(dirname "${BASH_SOURCE[0]}")/../support/desktop-lib.sh"
t0=$(now_ms)
log() { printf '[%6d ms] %s\n' $(($(now_ms) - t0)) "$*"; }
case_title=""
# What the program may print on stderr in the current case, besides nothing:
# expected_err, one line it must print once (an ERE); tolerated_err, lines it
# may print (an ERE), Qt's own notes about the environment the case sets.
expected_err="" tolerated_err=""
begin_case() { case_title=$1 expected_err="" tolerated_err=""; log "== $1"; }
ok() { log "ok: $1"; }
fail() { # what expected seen
    failures+=("$case_title: $1")
    printf 'FAIL: %s: %s\n    expected: %s\n    seen:     %s\n' "$case_title" "$1" "$2" "$3"
}
check() { # what expected seen
    if [ "$2" = "$3" ]; then ok "$1"; else fail "$1" "$2" "$3"; fi
}


running() { [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; }
not_running() { ! running; }

kill_game() {
    [ -n "$pid" ] || return 0
    kill -CONT "$pid" 2>/dev/null
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}
stop_trayer() {
    [ -n "$trayer_pid" ] || return 0
    kill -"${1:-TERM}" "$trayer_pid" 2>/dev/null
    wait "$trayer_pid" 2>/dev/null
    trayer_pid=""
}
cleanup() {
    kill_game
    stop_trayer KILL
    [ -n "$recorder" ] && kill "$recorder" 2>/dev/null && wait "$recorder" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- The level log --------------------------------------------------------
# Every translucency level any later client gives a window, request by
# request, so a fade-out that ends with the window can be followed to 0.
rec="$tmp/levels.log"
PYTHONPATH="$here/.." "$python" -m desktop_support.record record >"$rec" 2>"$tmp/recorder.err" &
recorder=$!
if ! wait_for 5 grep -q '^ready$' "$rec"; then
    echo "fault_matrix: the level log did not start: $(cat "$tmp/recorder.err")" >&2
    exit 1
fi

# --- The program ----------------------------------------------------------
run=0 label="" rec_from=0 spawned_at=0
close_fds="" # descriptors the next start closes before the program runs
start_game() { # label [env options, then VAR=value...]
    run=$((run + 1))
    label="$run-$1"
    shift
    rec_from=$(wc -l <"$rec")
    # The tray must be this desktop's X11 one, never a session bus's. Every
    # signal starts at its default, as from a desktop's launcher: a script's
    # `cmd &` would have the program start with SIGINT ignored.
    (
        for fd in $close_fds; do eval "exec $fd>&-"; done
        exec env -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM --default-signal "$@" "$prog"
    ) >"$tmp/$label.out" 2>"$tmp/$label.err" &
    pid=$!
    spawned_at=$(now_ms)
    close_fds=""
}

window_titled() { # exact title: the program's top-level window
    xdotool search --all --pid "$pid" --name "^$1\$" 2>/dev/null | head -n1
}
visible_titled() {
    xdotool search --all --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | head -n1
}
shown_titled() { [ -n "$(visible_titled "$1")" ]; }

# Sets main as soon as the window exists: no pause between searches, so a
# fade-in is still under way when it is found.
find_main() {
    main=""
    local deadline=$(($(now_ms) + 10000))
    while [ -z "$main" ] && [ "$(now_ms)" -lt "$deadline" ] && running; do
        main=$(window_titled 'Ворналь')
    done
    if [ -z "$main" ]; then
        fail "the main window appears" "a window titled Ворналь within 10 s" \
            "$(running && echo none || echo "the program ended")"
        return 1
    fi
}

# X tools that wait on the server or on a window manager get a bound too;
# xwininfo even waits for a click when it is not given a window.
bounded() { timeout 5 "$@"; }

map_state() { bounded xwininfo -id "${1:-0}" 2>/dev/null | sed -n 's/^ *Map State: *//p'; }
viewable() { [ "$(map_state "$1")" = IsViewable ]; }
not_viewable() { ! viewable "$1"; }
wm_state() { # Normal, Iconic, or empty when withdrawn (hidden by the program)
    xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^.*window state: *//p'
}
iconic() { [ "$(wm_state "$1")" = Iconic ]; }
withdrawn() { ! viewable "$1" && [ -z "$(wm_state "$1")" ]; }
in_client_list() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qi "$(printf '0x%x\\b' "$1")"; }
not_in_client_list() { ! in_client_list "$1"; }
state_of() { echo "$(map_state "$1") wm_state=$(wm_state "$1" | sed 's/^$/withdrawn/')"; }

level_of() { # the level the X server holds; a window without it is opaque
    local out v
    out=$(xprop -id "$1" _NET_WM_WINDOW_OPACITY 2>/dev/null) || { echo gone; return; }
    case $out in *"not found"* | *"no such"*) echo 255; return ;; esac
    v=${out##*= }
    if ((v % UNIT == 0)); then echo $((v / UNIT)); else echo "raw:$v"; fi
}
has_level() { [ "$(level_of "$1")" = "$2" ]; }
all_at_level() {
    local level=$1 w
    shift
    for w; do has_level "$w" "$level" || return 1; done
}

# Sets ox oy ow oh (outer frame), cx cy cw ch (client), ft (frame top).
geometry() {
    local info ext fl fr fb
    info=$(bounded xwininfo -id "${1:-0}" 2>/dev/null) || return 1
    cx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    cy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    cw=$(sed -n 's/^ *Width: *//p' <<<"$info")
    ch=$(sed -n 's/^ *Height: *//p' <<<"$info")
    ext=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    IFS=', ' read -r fl fr ft fb <<<"${ext:-0, 0, 0, 0}"
    ox=$((cx - fl)) oy=$((cy - ft)) ow=$((cw + fl + fr)) oh=$((ch + ft + fb))
}

# Screen point of a client point of the main window, below its menu bar.
main_point() { # x y: sets at_x at_y
    geometry "$main" || return 1
    at_x=$((cx + $1)) at_y=$((cy + ch - CLIENT_H + $2))
}

have_wm() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Gives a window the keyboard, with or without a window manager.
focus() {
    if have_wm; then
        bounded xdotool windowactivate --sync "$1" >/dev/null 2>&1
    else
        bounded xdotool windowfocus --sync "$1" >/dev/null 2>&1
    fi
}

# The exit after a close request: within the bound, code 0, nothing printed,
# and one whole fade-out 240 -> 0 on the main window.
expect_clean_end() { # how the program was asked
    local asked=$1 since=$2 rc took
    if ! wait_for $EXIT_BOUND not_running; then
        fail "the program ends after $asked" "exit within ${EXIT_BOUND} s" \
            "still running; main window $(state_of "$main")"
        kill_game
        return
    fi
    wait "$pid"
    rc=$? took=$(($(now_ms) - since))
    pid=""
    if [ "$rc" -gt 128 ]; then
        fail "exit code after $asked" 0 "killed by signal $(kill -l $((rc - 128)) 2>/dev/null)"
    else
        check "exit code after $asked (${took} ms)" 0 "$rc"
    fi
    check_fadeout "$asked"
    check_silent
}

check_fadeout() { # what
    local seg="$tmp/$label.levels" problem
    # The log follows the server with a little delay; the window's own
    # destruction is the last thing the program sends for it.
    wait_for 2 sh -c "tail -n +$((rec_from + 1)) '$rec' | grep -q '^[0-9]* $main destroyed\$'"
    tail -n +$((rec_from + 1)) "$rec" >"$seg"
    if problem=$(PYTHONPATH="$here/.." "$python" -m desktop_support.record fadeout "$seg" "$main"); then
        ok "one whole fade-out 240 -> 0 after $1"
    else
        fail "one whole fade-out 240 -> 0 after $1" "every level 240, 239, ..., 0 once, in order" "$problem"
    fi
}

check_silent() {
    local err
    check "the program printed nothing on stdout" "" "$(head -c 2000 "$tmp/$label.out")"
    err=$(head -c 2000 "$tmp/$label.err")
    [ -n "$tolerated_err" ] && err=$(grep -Ev "$tolerated_err" <<<"$err")
    if [ -z "$expected_err" ]; then
        check "the program printed nothing on stderr" "" "$err"
    elif [ "$(wc -l <<<"$err")" -eq 1 ] && grep -Eq "$expected_err" <<<"$err"; then
        ok "the program printed one line on stderr: $err"
    else
        fail "the program printed one line on stderr" "one line matching $expected_err" "$err"
    fi
}

# Starts the program and waits for its fade-in to end.
start_shown() { # label [as start_game]
    start_game "$@"
    find_main || return 1
    if wait_for 5 viewable "$main" && wait_for 5 has_level "$main" 240; then
        ok "the main window is shown and faded in to 240"
    else
        fail "the main window is shown and faded in" "IsViewable at 240" \
            "$(map_state "$main") at $(level_of "$main")"
    fi
}

# Starts the program and stops it the moment its main window is on the
# screen, before the fade-in is over; the caller queues requests, then
# resumes it. A machine too slow to catch the fade-in gets two more tries.
start_stopped_in_fade_in() { # label
    local attempt level
    for attempt in 1 2 3; do
        start_game "$1"
        find_main || return 1
        # The window exists before it is mapped, and a window manager
        # ignores requests about a window it does not manage yet.
        wait_for 5 viewable "$main"
        kill -STOP "$pid"
        level=$(level_of "$main")
        if [ "$level" != 240 ]; then
            log "stopped in the fade-in at level $level"
            return 0
        fi
        log "attempt $attempt: the fade-in was over before the program could be stopped"
        kill_game
    done
    fail "catching the fade-in" "the program stopped below 240" "240 in three tries"
    return 1
}

signal_end() { # signal: asks the program to end with it
    local since
    since=$(now_ms)
    kill -"$1" "$pid"
    expect_clean_end "SIG$1" "$since"
}

# --- The tray host --------------------------------------------------------
start_trayer() {
    trayer --edge top --align right --widthtype pixel --width 120 --height 32 --transparent false \
        --SetDockType true >"$tmp/trayer.log" 2>&1 &
    trayer_pid=$!
}

# The program's icon docked in the tray host: sets ix iy, its centre.
find_tray_icon() {
    local t line size pos
    for t in $(xdotool search --class '^trayer$' 2>/dev/null); do
        line=$(bounded xwininfo -id "$t" -tree 2>/dev/null | grep -m1 '("vornal" "vornal")') || continue
        size=$(grep -o '[0-9]*x[0-9]*+-\?[0-9]*+-\?[0-9]*' <<<"$line" | head -n1)
        pos=$(awk '{print $NF}' <<<"$line")
        local w=${size%%x*} h=${size#*x}
        h=${h%%+*}
        local x=${pos#+}
        x=${x%%+*}
        ix=$((x + w / 2)) iy=$((${pos##*+} + h / 2))
        return 0
    done
    return 1
}

double_click_icon() {
    find_tray_icon || return 1
    xdotool mousemove "$ix" "$iy" click --repeat 2 --delay 80 1
}

# --- Checks shared by several cases ---------------------------------------
expect_iconified_not_hidden() { # what
    if ! wait_for 3 iconic "$main"; then
        fail "$1: the window manager iconifies the main window" Iconic "$(state_of "$main")"
        return
    fi
    # Time for a wrong hide after the minimise to show.
    sleep 0.5
    check "$1: still iconified, not hidden" "IsUnMapped wm_state=Iconic" "$(state_of "$main")"
    check "$1: still in the window manager's list" yes "$(in_client_list "$main" && echo yes || echo no)"
}

expect_back() { # what windows...
    local what=$1 w
    shift
    for w; do
        if wait_for 3 viewable "$w"; then
            ok "$what: window 0x$(printf %x "$w") is shown"
        else
            fail "$what: window 0x$(printf %x "$w") is shown" IsViewable "$(state_of "$w")"
        fi
    done
}

expect_in_tray() { # what
    if wait_for 3 withdrawn "$main" && wait_for 3 not_in_client_list "$main"; then
        ok "$1: the main window is hidden in the tray"
    else
        fail "$1: the main window is hidden in the tray" "IsUnMapped wm_state=withdrawn" "$(state_of "$main")"
    fi
}

open_help() { # by its button, which needs the pointer on screen
    main_point 112 356 && xdotool mousemove "$at_x" "$at_y" click 1
    wait_for 3 shown_titled 'Справка'
}

# ==========================================================================
cases_no_wm() {
    begin_case "1 no window manager: start, show, end on SIGTERM"
    start_shown no-wm || return
    geometry "$main"
    check "the main window at its stored position" "488,150" "$ox,$oy"
    local help
    if open_help; then
        help=$(visible_titled 'Справка')
        geometry "$help"
        check "Справка opens at its stored position" "244,376" "$ox,$oy"
    else
        fail "Справка opens without a window manager" "a shown window Справка" none
    fi
    signal_end TERM
}

cases_no_compositor() {
    begin_case "2 no compositor: fade-in and track bar still set the level"
    start_shown no-compositor || return
    local help
    open_help || fail "Справка opens" "a shown window Справка" none
    help=$(visible_titled 'Справка')
    # Справка opens over the track bar; a click gives the track bar the keyboard.
    [ -n "$help" ] && xdotool windowmove "$help" 0 700
    main_point 116 316 && xdotool mousemove "$at_x" "$at_y" click 1
    xdotool key Home
    local level key
    for level in 0 255; do
        key=End
        [ "$level" = 0 ] && key=Home
        xdotool key "$key"
        if wait_for 3 all_at_level "$level" "$main" ${help:+"$help"}; then
            ok "$key on the track bar sets the main window and Справка to $level"
        else
            fail "$key on the track bar sets the main window and Справка to $level" "$level $level" \
                "$(level_of "$main") $(level_of "${help:-0}")"
        fi
    done
    check "the main window is still shown" IsViewable "$(map_state "$main")"
    signal_end TERM
}

cases_tray_host() {
    begin_case "3 no tray host: minimise iconifies, the window stays reachable"
    start_shown no-tray || return
    xdotool windowminimize "$main"
    expect_iconified_not_hidden "minimise without a tray host"
    xdotool windowactivate "$main" 2>/dev/null
    expect_back "activated again" "$main"
    signal_end TERM

    begin_case "8a minimise during the fade-in, no tray host"
    start_stopped_in_fade_in minimise-in-fade || return
    xdotool windowminimize "$main"
    kill -CONT "$pid"
    expect_iconified_not_hidden "minimised in the fade-in"
    if wait_for 3 has_level "$main" 240; then
        ok "the fade-in still ends at 240 while iconified"
    else
        fail "the fade-in ends at 240 while iconified" 240 "$(level_of "$main")"
    fi
    xdotool windowactivate "$main" 2>/dev/null
    expect_back "activated again" "$main"
    check "back at level 240" 240 "$(level_of "$main")"
    signal_end TERM

    begin_case "4a a tray host that appears while the program runs"
    start_shown tray-later || return
    start_trayer
    if wait_for 5 find_tray_icon; then
        ok "the icon docks in a tray host started later"
    else
        fail "the icon docks in a tray host started later" "a vornal icon in trayer" none
    fi
    xdotool windowminimize "$main"
    expect_in_tray "minimise with the new host"
    if double_click_icon; then
        expect_back "double-click on the tray icon" "$main"
        check "back in the window manager's list" yes \
            "$(wait_for 3 in_client_list "$main" && echo yes || echo no)"
    else
        fail "the tray icon is there to double-click" "a vornal icon in trayer" none
        xdotool windowmap "$main" 2>/dev/null
    fi

    begin_case "4b the tray host vanishes while the program is hidden in it"
    local help
    open_help || fail "Справка opens" "a shown window Справка" none
    help=$(visible_titled 'Справка')
    xdotool windowminimize "$main"
    expect_in_tray "minimise to the tray"
    if [ -n "$help" ] && ! wait_for 3 not_viewable "$help"; then
        fail "Справка hides with the main window" IsUnMapped "$(state_of "$help")"
    fi
    stop_trayer KILL
    expect_back "the tray host died" "$main" ${help:+"$help"}
    check "the main window is back in the window manager's list" yes \
        "$(wait_for 3 in_client_list "$main" && echo yes || echo no)"
    xdotool windowminimize "$main"
    expect_iconified_not_hidden "minimise after the host died"
    xdotool windowactivate "$main" 2>/dev/null
    expect_back "activated again" "$main"

    begin_case "4c a tray host that returns"
    start_trayer
    if wait_for 5 find_tray_icon; then
        ok "the icon docks again"
        xdotool windowminimize "$main"
        expect_in_tray "minimise with the host back"
        double_click_icon
        expect_back "double-click on the tray icon" "$main"
    else
        fail "the icon docks in the returning host" "a vornal icon in trayer" none
    fi
    signal_end TERM

    begin_case "8b minimise during the fade-in, with a tray host"
    start_stopped_in_fade_in minimise-in-fade-tray || return
    xdotool windowminimize "$main"
    kill -CONT "$pid"
    expect_in_tray "minimised in the fade-in"
    if wait_for 3 has_level "$main" 240; then
        ok "the fade-in still ends at 240 while in the tray"
    else
        fail "the fade-in ends at 240 while in the tray" 240 "$(level_of "$main")"
    fi
    wait_for 5 find_tray_icon
    double_click_icon
    expect_back "double-click on the tray icon" "$main"
    check "back at level 240" 240 "$(level_of "$main")"

    begin_case "8c SIGTERM while hidden in the tray"
    xdotool windowminimize "$main"
    expect_in_tray "minimise to the tray"
    signal_end TERM
    stop_trayer
}

# Reachable: the title bar (the top 20 pixels without a window manager) lies
# on the screen from top to bottom and at least 40 pixels of it across.
screen_size() { # sets sw sh
    read -r sw sh < <(bounded xwininfo -root | awk '/^ *Width:/{w=$2} /^ *Height:/{h=$2} END{print w, h}')
}

check_reachable() { # what window
    local sw sh tb left right
    screen_size
    if ! wait_for 3 viewable "$2"; then
        fail "$1 is shown" IsViewable "$(state_of "$2")"
        return
    fi
    # Give the window manager its chance to move the window first.
    sleep 0.3
    geometry "$2"
    tb=$ft
    ((tb > 0)) || tb=20
    left=$((ox > 0 ? ox : 0)) right=$((ox + ow < sw ? ox + ow : sw))
    if ((oy >= 0 && oy + tb <= sh && right - left >= 40)); then
        ok "$1 reachable: frame ${ow}x${oh} at $ox,$oy on a ${sw}x${sh} screen"
    else
        fail "$1 reachable on a ${sw}x${sh} screen" \
            "title bar on the screen (top 0..$((sh - tb)), 40 px across)" "frame ${ow}x${oh} at $ox,$oy"
    fi
}

menu_command() { # keys after Alt opens the menu bar
    focus "$main"
    xdotool key --delay 60 alt "$@"
}

cases_small_screen() {
    local sw sh
    screen_size
    local desktop="${sw}x${sh}"
    have_wm || desktop+=", no window manager"
    begin_case "5 a screen smaller than the stored positions: $desktop"
    start_shown small || return
    check_reachable "the main window" "$main"
    local w i
    menu_command Down Right Return
    wait_for 3 shown_titled 'Основное железо'
    w=$(visible_titled 'Основное железо')
    check_reachable "Основное железо" "${w:-0}"
    menu_command Down Right Down Return
    wait_for 3 shown_titled 'Дополнительное железо'
    w=$(visible_titled 'Дополнительное железо')
    check_reachable "Дополнительное железо" "${w:-0}"
    menu_command Right Return
    wait_for 3 shown_titled 'О программе'
    w=$(visible_titled 'О программе')
    check_reachable "О программе" "${w:-0}"
    # Справка's button may lie below the screen's edge; the keyboard reaches
    # it: Tab moves along reset, Справка, track bar, and Space presses.
    w=""
    for i in 1 2 3 4; do
        focus "$main"
        xdotool key Tab space
        wait_for 1 shown_titled 'Справка' && break
    done
    w=$(visible_titled 'Справка')
    check_reachable "Справка" "${w:-0}"
    signal_end TERM
}

alt_f4() { # count: close requests through the window manager
    local keys=() i
    for ((i = 0; i < $1; i++)); do keys+=(alt+F4); done
    bounded xdotool windowactivate --sync "$main" key --clearmodifiers --delay 0 "${keys[@]}" 2>/dev/null
}

# A program stopped with SIGSTOP while requests are sent finds them all
# waiting when it goes on, so they arrive together on any machine.
cases_closing() {
    local since i
    begin_case "6a SIGTERM during the fade-in"
    if start_stopped_in_fade_in term-in-fade; then
        kill -TERM "$pid"
        since=$(now_ms)
        kill -CONT "$pid"
        expect_clean_end "SIGTERM in the fade-in" "$since"
    fi

    begin_case "6b close by the window manager (Alt+F4) during the fade-in"
    if start_stopped_in_fade_in wm-close-in-fade; then
        alt_f4 1
        since=$(now_ms)
        kill -CONT "$pid"
        expect_clean_end "Alt+F4 in the fade-in" "$since"
    fi

    begin_case "7a two close requests from the window manager at once"
    if start_shown double-close; then
        kill -STOP "$pid"
        alt_f4 2
        since=$(now_ms)
        kill -CONT "$pid"
        expect_clean_end "two Alt+F4" "$since"
    fi

    begin_case "7b a window manager close and SIGTERM at once"
    if start_shown close-and-term; then
        kill -STOP "$pid"
        alt_f4 1
        kill -TERM "$pid"
        since=$(now_ms)
        kill -CONT "$pid"
        expect_clean_end "Alt+F4 with SIGTERM" "$since"
    fi

    begin_case "7c fifty SIGTERM in a burst"
    if start_shown term-burst; then
        since=$(now_ms)
        for ((i = 0; i < 50; i++)); do kill -TERM "$pid" 2>/dev/null; done
        expect_clean_end "50 SIGTERM" "$since"
    fi

    begin_case "7d fifty Alt+F4 that arrive together"
    if start_shown close-queue; then
        kill -STOP "$pid"
        alt_f4 50
        since=$(now_ms)
        kill -CONT "$pid"
        expect_clean_end "50 queued Alt+F4" "$since"
    fi

    begin_case "7e fifty Alt+F4 in a burst"
    if start_shown close-burst; then
        since=$(now_ms)
        alt_f4 50
        expect_clean_end "50 Alt+F4" "$since"
    fi

    local sig
    for sig in TERM INT HUP; do
        begin_case "9 SIG$sig ends the program cleanly"
        start_shown "sig$sig" && signal_end "$sig"
    done
}

# --- The process around the program ---------------------------------------
# Signals as /proc/PID/status shows them: caught (a handler), ignored or default.
signal_state() { # signal name
    local number bits field value caught=0 ignored=0
    number=$(kill -l "$1")
    [ -r "/proc/$pid/status" ] || { echo gone; return; }
    while read -r field value; do
        case $field in
            SigCgt:) caught=$(((16#$value >> (number - 1)) & 1)) ;;
            SigIgn:) ignored=$(((16#$value >> (number - 1)) & 1)) ;;
        esac
    done <"/proc/$pid/status"
    bits=$caught$ignored
    case $bits in 10) echo caught ;; 01) echo ignored ;; 00) echo default ;; *) echo "?$bits" ;; esac
}

# The program itself runs (not yet the shell or env that start it) and has
# taken over SIGTERM: main() has begun. Builtins only, to be quick about it.
prog_comm=$(basename "$prog" | cut -c 1-15)
program_runs() {
    local comm
    { read -r comm <"/proc/$pid/comm"; } 2>/dev/null && [ "$comm" = "$prog_comm" ]
}
handlers_installed() {
    local field value
    program_runs || return 1
    while read -r field value; do
        [ "$field" = SigCgt: ] && return $((!((16#$value >> 14) & 1)))
    done <"/proc/$pid/status"
    return 1
}

# Opens a window through the main window's menu: the program still answers.
expect_goes_on() { # after what
    if ! running; then
        fail "the program goes on $1" "still running" "ended"
        return 1
    fi
    menu_command Down Right Return
    if wait_for 3 shown_titled 'Основное железо'; then
        ok "the program goes on $1: Основное железо opens from the menu"
    else
        fail "the program goes on $1" "Основное железо opens from the menu" \
            "$(running && echo "no window" || echo "the program ended")"
    fi
}

# Opens О программе and clicks its link.
click_link() {
    local about
    menu_command Right Return
    if ! wait_for 3 shown_titled 'О программе'; then
        fail "О программе opens" "a shown window О программе" none
        return 1
    fi
    about=$(visible_titled 'О программе')
    geometry "$about"
    # The link's text begins at 8,128 of the client area and is 16 high.
    xdotool mousemove $((cx + 30)) $((cy + 136)) click 1
    log "clicked the link"
}

# An opener that finds no browser, as xdg-open without one: it complains on
# both of its streams, which are the program's unless the program says
# otherwise, and records what it was asked to open.
make_failing_opener() { # dir
    mkdir -p "$1"
    cat >"$1/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >"$1/asked"
echo "xdg-open: no method available for opening '\$1'" >&2
echo "xdg-open: stdout noise"
exit 3
EOF
    chmod +x "$1/xdg-open"
}

# With no opener and no browser anywhere on its PATH, and none named.
no_browser=(-u BROWSER -u DEFAULT_BROWSER -u XDG_CURRENT_DESKTOP PATH="$tmp/empty-path")
mkdir -p "$tmp/empty-path"

cases_descriptors() {
    local fds fd
    for fds in 0 1 2 "0 1 2"; do
        begin_case "10 descriptors $fds closed at start, no XDG_RUNTIME_DIR, a link click with no browser"
        # Qt notes the missing runtime directory on stderr when it can.
        tolerated_err='^QStandardPaths: XDG_RUNTIME_DIR not set'
        close_fds=$fds
        start_shown "closed-${fds// /}" -u XDG_RUNTIME_DIR "${no_browser[@]}" || continue
        for fd in $fds; do
            check "descriptor $fd is /dev/null" /dev/null "$(readlink "/proc/$pid/fd/$fd")"
        done
        click_link && expect_goes_on "after the link click"
        signal_end TERM
    done
}

cases_link() {
    begin_case "11a a link click with no opener and no browser"
    start_shown no-opener "${no_browser[@]}" || return
    click_link && expect_goes_on "after the link click"
    signal_end TERM

    begin_case "11b a link click where the opener finds no browser"
    make_failing_opener "$tmp/opener"
    start_shown failing-opener -u BROWSER -u DEFAULT_BROWSER PATH="$tmp/opener" || return
    click_link
    if wait_for 3 test -s "$tmp/opener/asked"; then
        check "the opener was asked for a web address" yes \
            "$(grep -Eq '^https?://[^ ]+$' "$tmp/opener/asked" && echo yes || cat "$tmp/opener/asked")"
    else
        fail "the link click reaches the opener" "the opener started" "not started"
    fi
    expect_goes_on "after the link click"
    signal_end TERM
}

cases_signals() {
    local sig other delay
    for sig in HUP INT; do
        begin_case "12 SIG$sig ignored at start stays ignored"
        start_shown "ignored-$sig" --ignore-signal="$sig" || continue
        check "SIG$sig is still ignored" ignored "$(signal_state "$sig")"
        check "SIGTERM is caught" caught "$(signal_state TERM)"
        other=HUP
        [ "$sig" = HUP ] && other=INT
        check "SIG$other, not ignored at start, is caught" caught "$(signal_state "$other")"
        kill -"$sig" "$pid"
        expect_goes_on "after SIG$sig"
        signal_end TERM
    done

    begin_case "13a the handlers are in place before any connection or thread"
    signals_before_connections

    # A SIGTERM sent the moment main() has the handlers in place, and a
    # little later (before the application object, the windows, the first
    # frame), ends the program at once with code 0.
    local attempt
    for delay in 0 0.003 0.01; do
        begin_case "13b SIGTERM ${delay}s after the handlers are in place"
        for attempt in 1 2 3; do
            start_game "early-term-$delay"
            local deadline=$(($(now_ms) + 5000))
            until handlers_installed || [ "$(now_ms)" -ge "$deadline" ] || not_running; do :; done
            handlers_installed && break
            kill_game
        done
        if [ -z "$pid" ]; then
            fail "the program takes SIGTERM over" "the handlers in place" "not in three tries"
            continue
        fi
        [ "$delay" = 0 ] || sleep "$delay"
        kill -TERM "$pid"
        local since rc
        since=$(now_ms)
        log "SIGTERM $((since - spawned_at)) ms after the start"
        if ! wait_for $EXIT_BOUND not_running; then
            fail "the program ends after an early SIGTERM" "exit within ${EXIT_BOUND} s" "still running"
            kill_game
            continue
        fi
        wait "$pid"
        rc=$?
        pid=""
        check "exit code after an early SIGTERM ($(($(now_ms) - since)) ms)" 0 "$rc"
        check "no window of the program is left" "" "$(xdotool search --name '^Ворналь$' 2>/dev/null)"
        check_silent
    done
}

# Follows the program's system calls from its start: its SIGTERM handler must
# come before the first socket it makes (the display, the session bus) and
# before its first thread, so no moment after main() begins is left to the
# default action. Then SIGTERM ends the traced program with code 0.
signals_before_connections() {
    local trace="$tmp/start.strace" tracer program rc order
    if ! strace -o /dev/null true 2>/dev/null; then
        log "strace cannot trace here; not checked"
        return
    fi
    # LeakSanitizer, in a sanitizer build, cannot work under a tracer.
    strace -f -qq -o "$trace" -e trace=rt_sigaction,socket,connect,clone,clone3 \
        env -u DBUS_SESSION_BUS_ADDRESS -u QT_QPA_PLATFORM --default-signal \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$prog" \
        >"$tmp/traced.out" 2>"$tmp/traced.err" &
    tracer=$!
    # Until the program has connected to the display, so the order is settled.
    if ! wait_for 10 grep -qs 'connect(' "$trace"; then
        fail "the traced program starts" "a connection to the display" "none in 10 s"
        kill "$tracer" 2>/dev/null
        wait "$tracer" 2>/dev/null
        return
    fi
    order=$(grep -E 'rt_sigaction\(SIGTERM, \{sa_handler=0x|socket\(|connect\(|clone3?\(' "$trace" |
        sed -E 's/^[0-9]+ +//; s/\(.*//' | uniq | head -n 2 | tr '\n' ' ')
    check "the first of these calls" "rt_sigaction socket " "$order"
    program=$(sed -nE 's/^([0-9]+) +rt_sigaction\(SIGTERM, \{sa_handler=0x.*/\1/p' "$trace" | head -n 1)
    [ -n "$program" ] && kill -TERM "$program"
    if wait_for $EXIT_BOUND sh -c "! kill -0 $tracer 2>/dev/null"; then
        wait "$tracer"
        rc=$?
        check "exit code of the traced program after SIGTERM" 0 "$rc"
    else
        fail "the traced program ends after SIGTERM" "exit within ${EXIT_BOUND} s" "still running"
        kill -KILL "$tracer" ${program:+"$program"} 2>/dev/null
        wait "$tracer" 2>/dev/null
    fi
    check "the traced program printed nothing" "" "$(cat "$tmp/traced.out" "$tmp/traced.err" | head -c 2000)"
}

cases_scale() {
    local v ref_w ref_h w name
    begin_case "14 the main window at scale 1"
    start_shown scale-reference || return
    geometry "$main"
    ref_w=$cw ref_h=$ch
    signal_end TERM

    for v in -1 0 100 abc 9 " " ; do
        begin_case "14 QT_SCALE_FACTOR='$v' is dropped"
        [ -n "${v// /}" ] && expected_err="^vornal: QT_SCALE_FACTOR=$v .*QT_SCALE_FACTOR=$v ignored: not a positive number of at most 8, using scale 1\$"
        start_shown "scale$v" QT_SCALE_FACTOR="$v" || continue
        geometry "$main"
        check "the main window at scale 1" "${ref_w}x$ref_h" "${cw}x$ch"
        # Every window opens where the player can reach it.
        for name in 'Основное железо' 'Дополнительное железо' 'О программе'; do
            case $name in
                'Основное железо') menu_command Down Right Return ;;
                'Дополнительное железо') menu_command Down Right Down Return ;;
                'О программе') menu_command Right Return ;;
            esac
            wait_for 3 shown_titled "$name"
            w=$(visible_titled "$name")
            check_reachable "$name" "${w:-0}"
        done
        signal_end TERM
    done

    begin_case "14 QT_SCALE_FACTOR=1.5 is kept"
    start_shown scale1.5 QT_SCALE_FACTOR=1.5 || return
    geometry "$main"
    # Qt rounds each side on its own.
    if ((cw * 2 >= ref_w * 3 - 2 && cw * 2 <= ref_w * 3 + 2 && ch * 2 >= ref_h * 3 - 2 && ch * 2 <= ref_h * 3 + 2)); then
        ok "the main window at scale 1.5: ${cw}x$ch"
    else
        fail "the main window at scale 1.5" "about $((ref_w * 3 / 2))x$((ref_h * 3 / 2))" "${cw}x$ch"
    fi
    signal_end TERM
}

cases_no_display() {
    local n=600 runtime="$tmp/runtime" entry words
    while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    mkdir -m 700 "$runtime"
    # A compositor that is gone leaves its socket behind.
    "$python" -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$runtime/wayland-dead"
    # Each: the environment (env options first), then what the line says in
    # Russian and in English.
    local dead=$runtime/wayland-dead
    local cases=(
        "-u DISPLAY -u WAYLAND_DISPLAY|DISPLAY не задан, WAYLAND_DISPLAY не задан|DISPLAY is not set, WAYLAND_DISPLAY is not set"
        "-u WAYLAND_DISPLAY DISPLAY=:$n|DISPLAY=:$n недоступен, WAYLAND_DISPLAY не задан|DISPLAY=:$n cannot be reached, WAYLAND_DISPLAY is not set"
        "-u DISPLAY XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-dead|DISPLAY не задан, WAYLAND_DISPLAY=wayland-dead недоступен|DISPLAY is not set, WAYLAND_DISPLAY=wayland-dead cannot be reached"
        "-u DISPLAY XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-none|DISPLAY не задан, WAYLAND_DISPLAY=wayland-none недоступен|DISPLAY is not set, WAYLAND_DISPLAY=wayland-none cannot be reached"
        "-u DISPLAY -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-0|DISPLAY не задан, WAYLAND_DISPLAY=wayland-0 недоступен|DISPLAY is not set, WAYLAND_DISPLAY=wayland-0 cannot be reached"
        "DISPLAY=:$n WAYLAND_DISPLAY=$dead|DISPLAY=:$n недоступен, WAYLAND_DISPLAY=$dead недоступен|DISPLAY=:$n cannot be reached, WAYLAND_DISPLAY=$dead cannot be reached"
        "-u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR=$runtime XDG_SESSION_TYPE=wayland|DISPLAY не задан, WAYLAND_DISPLAY не задан|DISPLAY is not set, WAYLAND_DISPLAY is not set"
        "-u DISPLAY QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-dead XDG_RUNTIME_DIR=$runtime|DISPLAY не задан|DISPLAY is not set"
        "QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wayland-dead XDG_RUNTIME_DIR=$runtime|WAYLAND_DISPLAY=wayland-dead недоступен|WAYLAND_DISPLAY=wayland-dead cannot be reached"
    )
    local russian english
    for entry in "${cases[@]}"; do
        IFS='|' read -r entry russian english <<<"$entry"
        read -ra words <<<"$entry"
        begin_case "15 no desktop to show on: ${words[*]}"
        expected_err="^vornal: нужен графический рабочий стол; $russian / needs a graphical desktop; $english\$"
        start_game no-display "${words[@]}"
        if ! wait_for 5 not_running; then
            fail "the program ends at once" "exit within 5 s" "still running"
            kill_game
            continue
        fi
        wait "$pid"
        check "exit code" 1 "$?"
        pid=""
        check_silent
    done

    begin_case "15 a dead Wayland socket beside a working X display"
    start_shown dead-wayland XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-dead || return
    signal_end TERM
}

case $group in
    no_wm) cases_no_wm ;;
    no_compositor) cases_no_compositor ;;
    tray_host) cases_tray_host ;;
    closing) cases_closing ;;
    small_*) cases_small_screen ;;
    descriptors) cases_descriptors ;;
    signals) cases_signals ;;
    link) cases_link ;;
    scale) cases_scale ;;
    no_display) cases_no_display ;;
esac
if running; then
    fail "nothing left running" "the program ended" "still running"
fi

log "done: ${#failures[@]} failed"
for f in "${failures[@]}"; do echo "FAILED: $f"; done
[ ${#failures[@]} -eq 0 ]
