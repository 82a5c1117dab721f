#!/usr/bin/env bash
# Plays the game end to end on a real X desktop with a window manager, a
# compositing manager and a tray host (scripts/desktop-session --full):
# drives the program with xdotool and reads back what the X server and the
# screen show.
#
#   desktop_e2e.sh PROGRAM
#
# Screenshots (and one per failure) go to $E2E_ARTIFACTS, default
# ./e2e-artifacts.
set -uo pipefail

prog=${1:?usage: desktop_e2e.sh PROGRAM}
if [ -z "${DISPLAY:-}" ]; then
    echo "desktop_e2e: no DISPLAY; run it through scripts/desktop-session --full" >&2
    exit 2
fi
# xprop prints window titles as UTF-8 only under a UTF-8 locale.
export LC_ALL=C.UTF-8
art=${E2E_ARTIFACTS:-$PWD/e2e-artifacts}
mkdir -p "$art"
rm -f "$art"/failure-*.png
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vornal-e2e.XXXXXX")

UNIT=16843009        # Qt writes a level L as L * 0x01010101
FRAME_TOLERANCE=2    # pixels the window manager may place a window off
CLIENT_H=377         # the main window's client area, under its menu bar

failures=0
pid=""
spy_pid=""

source "$(dirname "${BASH_SOURCE[0]}")/../support/desktop-lib.sh"
t0=$(now_ms)

log() { printf '[%5d ms] %s\n' $(($(now_ms) - t0)) "$*"; }

fail() { # what expected seen
    failures=$((failures + 1))
    printf 'FAIL: %s\n    expected: %s\n    seen:     %s\n' "$1" "$2" "$3"
    import -window root "$art/failure-$failures.png" 2>/dev/null
}

check() { # what expected seen
    if [ "$2" = "$3" ]; then log "ok: $1"; else fail "$1" "$2" "$3"; fi
}


stop_spy() {
    [ -n "$spy_pid" ] && kill "$spy_pid" 2>/dev/null
    spy_pid=""
}

stop_program() {
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        wait_for 5 not_running || kill -9 "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    pid=""
}

cleanup() {
    stop_xev
    stop_watch
    stop_spy
    stop_program
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

running() { kill -0 "$pid" 2>/dev/null; }
not_running() { ! kill -0 "$pid" 2>/dev/null; }

start_program() { # label
    # The tray must be the X11 one of this desktop, never a desktop bus of
    # whoever runs the tests.
    env -u DBUS_SESSION_BUS_ADDRESS "$prog" >"$tmp/$1.out" 2>"$tmp/$1.err" &
    pid=$!
}

# Starts the program and catches its main window (232 pixels wide) as the
# X server creates it, while the fade-in has hardly begun: sets main.
start_catching_main() { # label
    local sync=_VORNAL_E2E_SYNC deadline
    main=""
    coproc CREATED { exec xev -root -event substructure -event property 2>/dev/null; }
    # xev listens once it reports a root property set after it started.
    deadline=$(($(now_ms) + 5000))
    until [ "$(now_ms)" -ge "$deadline" ]; do
        xprop -root -f $sync 8s -set $sync x
        xev_line "($sync)" 300 && break
    done
    xprop -root -remove $sync
    start_program "$1"
    if xev_line "width 232," 10000; then
        main=${xev_seen#*window }
        main=$((${main%%,*}))
    fi
    stop_xev
}
xev_line() { # pattern ms: waits for a line from xev that has it, sets xev_seen
    local deadline=$(($(now_ms) + $2)) chunk partial="" rc
    [ -n "${CREATED[0]:-}" ] || return 1
    while [ "$(now_ms)" -lt "$deadline" ]; do
        IFS= read -r -t 0.1 -u "${CREATED[0]}" chunk
        rc=$?
        # A timeout keeps what came of the line so far.
        if ((rc > 128)); then partial+=$chunk && continue; fi
        ((rc == 0)) || return 1
        xev_seen=$partial$chunk partial=""
        case $xev_seen in *"$1"*) return 0 ;; esac
    done
    return 1
}
stop_xev() {
    [ -n "${CREATED_PID:-}" ] || return 0
    kill "$CREATED_PID" 2>/dev/null
    wait "$CREATED_PID" 2>/dev/null
}

check_silent() { # label
    local out err
    out=$(cat "$tmp/$1.out") err=$(cat "$tmp/$1.err")
    check "the program printed nothing on stdout ($1)" "" "$out"
    check "the program printed nothing on stderr ($1)" "" "$err"
}

# --- Windows --------------------------------------------------------------

# With an id of 0, xwininfo and xprop would wait for a click that picks a
# window: an unknown window must never come to that.
win_info() { (($1 > 0)) 2>/dev/null && xwininfo -id "$@" 2>/dev/null; }
win_prop() { (($1 > 0)) 2>/dev/null && xprop -id "$@" 2>/dev/null; }

window_titled() { # title: the program's top-level window of that exact title
    xdotool search --all --pid "$pid" --name "^$1\$" 2>/dev/null | head -n1
}
has_window() { [ -n "$(window_titled "$1")" ]; }
count_titled() { xdotool search --all --pid "$pid" --name "^$1\$" 2>/dev/null | wc -l; }

map_state() {
    win_info "$1" | sed -n 's/^ *Map State: *//p'
}
viewable() { [ "$(map_state "$1")" = IsViewable ]; }
unviewable() { [ "$(map_state "$1")" != IsViewable ]; }
all_viewable() { local w; for w; do viewable "$w" || return 1; done; }
none_viewable() { local w; for w; do unviewable "$w" || return 1; done; }

# Sets cx cy cw ch (client window on the screen) and ox oy (outer frame).
geometry() {
    local info ext fl fr ft fb
    info=$(win_info "$1") || return 1
    cx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    cy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    cw=$(sed -n 's/^ *Width: *//p' <<<"$info")
    ch=$(sed -n 's/^ *Height: *//p' <<<"$info")
    ext=$(win_prop "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')
    IFS=', ' read -r fl fr ft fb <<<"${ext:-0, 0, 0, 0}"
    ox=$((cx - fl)) oy=$((cy - ft))
    ow=$((cw + fl + fr)) oh=$((ch + ft + fb))
}

outer_pos() { geometry "$1" && echo "$ox,$oy"; }
at_outer_pos() { [ "$(outer_pos "$1")" = "$2" ]; }

near() { # a b tolerance
    local d=$(($1 - $2))
    [ "${d#-}" -le "$3" ]
}

check_outer_pos() { # what window x y
    geometry "$2"
    if near "$ox" "$3" $FRAME_TOLERANCE && near "$oy" "$4" $FRAME_TOLERANCE; then
        log "ok: $1 at $ox,$oy"
    else
        fail "$1" "outer frame at $3,$4 (±$FRAME_TOLERANCE)" "$ox,$oy"
    fi
}

# The main window's client area under its menu bar: sets mx my (screen
# position of client point 0,0) and mb (menu bar height).
main_client() {
    geometry "$main"
    mb=$((ch - CLIENT_H)) mx=$cx my=$((cy + ch - CLIENT_H))
}

# Brings a window to the front and waits until the window manager says so.
front() {
    xdotool windowactivate "$1" 2>/dev/null
    wait_for 3 active_is "$1"
}
active_is() {
    [ "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# //p')" = "$(printf '0x%x' "$1")" ]
}

in_client_list() {
    xprop -root _NET_CLIENT_LIST | grep -qi "$(printf '0x%x' "$1")"
}

# --- Translucency ---------------------------------------------------------

level_of() { # the window's level as the X server holds it
    local out v
    out=$(win_prop "$1" _NET_WM_WINDOW_OPACITY) || { echo gone; return; }
    case $out in *"not found"*) echo absent; return ;; esac
    v=${out##*= }
    if ((v % UNIT == 0)); then echo $((v / UNIT)); else echo "raw:$v"; fi
}
has_level() { # window level; a window without the property is opaque
    local l
    l=$(level_of "$1")
    [ "$l" = "$2" ] || { [ "$2" = 255 ] && [ "$l" = absent ]; }
}
all_at_level() {
    local level=$1 w
    shift
    for w; do has_level "$w" "$level" || return 1; done
}
level_is_not() { [ "$(level_of "$1")" != "$2" ]; }
levels_of() { local w s=""; for w; do s+="$(level_of "$w") "; done; echo "${s% }"; }
repeat_word() { local s="" i; for ((i = 0; i < $2; i++)); do s+="$1 "; done; echo "${s% }"; }

check_levels() { # what level windows...
    local what=$1 level=$2
    shift 2
    wait_for 3 all_at_level "$level" "$@"
    local seen expected
    seen=$(levels_of "$@" | sed 's/absent/255/g')
    expected=$(repeat_word "$level" $#)
    check "$what" "$expected" "$seen"
}

# Records every change of a window's opacity property, one "<ms> <value>"
# line each, until stop_spy.
spy_level() { # window file
    stop_spy
    (($1 > 0)) 2>/dev/null || return 1
    xprop -spy -id "$1" _NET_WM_WINDOW_OPACITY > >(
        while IFS= read -r line; do
            case $line in *=*) v=${line##*= } ;; *) v=absent ;; esac
            printf '%s %s\n' "$(now_ms)" "$v"
        done >"$2"
    ) 2>/dev/null &
    spy_pid=$!
}

# Logs, through xev, every property change of a window and its end, in
# the order the X server made them, until stop_watch.
watch_window() { # window file
    local sync=_VORNAL_E2E_SYNC deadline=$(($(now_ms) + 5000))
    stop_watch
    (($1 > 0)) 2>/dev/null || return 1
    xev -id "$1" -event property -event structure >"$2" 2>/dev/null &
    watch_pid=$!
    # xev listens once it reports a property set after it started.
    until grep -q "($sync)" "$2"; do
        [ "$(now_ms)" -lt "$deadline" ] || return 1
        win_prop "$1" -f $sync 8s -set $sync x
        sleep 0.05
    done
    win_prop "$1" -remove $sync
}
stop_watch() {
    [ -n "${watch_pid:-}" ] && kill "$watch_pid" 2>/dev/null
    watch_pid=""
}
changes_of() { grep -c "(_NET_WM_WINDOW_OPACITY)" "$1"; }
window_ended() { grep -q DestroyNotify "$1"; }

spied_last_is() { [ "$(tail -n1 "$1" 2>/dev/null | cut -d' ' -f2)" = "$2" ]; }
spied_any() { [ -s "$1" ]; }

# --- Screen ---------------------------------------------------------------

screenshot() { import -window root "$1" 2>/dev/null; }

pixels() { # file "x,y"...: "r g b" per point, one line each
    local file=$1 fmt="" p
    shift
    for p; do
        fmt+="%[fx:round(255*p{$p}.r)] %[fx:round(255*p{$p}.g)] %[fx:round(255*p{$p}.b)]\n"
    done
    convert "$file" -format "$fmt" info:
}

# Waits until two screenshots in a row agree at the points: the compositor
# has caught up.
stable_pixels() { # points...: prints the pixels
    local before now i
    before=$(screenshot "$tmp/s.png" && pixels "$tmp/s.png" "$@")
    for i in $(seq 100); do
        sleep 0.05
        now=$(screenshot "$tmp/s.png" && pixels "$tmp/s.png" "$@")
        [ "$now" = "$before" ] && break
        before=$now
    done
    echo "$now"
}

# --- Mouse and keyboard ---------------------------------------------------

drag() { # button x y dx dy: press, move in steps, release
    local b=$1 x=$2 y=$3 dx=$4 dy=$5 i n=8
    xdotool mousemove "$x" "$y" mousedown "$b"
    for ((i = 1; i <= n; i++)); do
        xdotool mousemove $((x + dx * i / n)) $((y + dy * i / n))
        sleep 0.02
    done
    xdotool mouseup "$b"
}

# Viewable pop-ups of the program (menus), tooltips left out.
popups() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        [ "$w" = "${icon:-}" ] && continue
        win_info "$w" | grep -q 'Override Redirect State: yes' || continue
        win_prop "$w" _NET_WM_WINDOW_TYPE | grep -q TOOLTIP && continue
        echo "$w"
    done
}
popup_open() { [ -n "$(popups)" ]; }
no_popup() { [ -z "$(popups)" ]; }

tooltips() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
        win_prop "$w" _NET_WM_WINDOW_TYPE | grep -q TOOLTIP && echo "$w"
    done
}
tooltip_shown() { [ -n "$(tooltips)" ]; }

# Opens a menu bar menu of the main window (x: offset of its title).
open_main_menu() {
    front "$main"
    main_client
    xdotool mousemove $((mx + $1)) $((cy + mb / 2)) click 1
    wait_for 3 popup_open
}

profession_command() { # profession number 1..5, basic|additional
    local keys=() i
    open_main_menu 50 || return 1
    for ((i = 0; i < $1; i++)); do keys+=(Down); done
    keys+=(Right)
    [ "$2" = additional ] && keys+=(Down)
    keys+=(Return)
    xdotool key --delay 40 "${keys[@]}"
}

# Gives the track bar the keyboard focus with a click on it.
focus_track_bar() {
    front "$main"
    main_client
    xdotool mousemove $((mx + 16 + 100)) $((my + 304 + 12)) click 1
}

# The program's icon docked in the tray host: sets icon ix iy (its centre).
find_tray_icon() {
    local t line
    local re='^ *(0x[0-9a-f]+) .* ([0-9]+)x([0-9]+)\+-?[0-9]+\+-?[0-9]+ +\+(-?[0-9]+)\+(-?[0-9]+)$'
    icon=""
    for t in $(xdotool search --class '^trayer$' 2>/dev/null); do
        line=$(win_info "$t" -tree | grep -m1 '"vornal")') || continue
        [[ $line =~ $re ]] || continue
        icon=$((BASH_REMATCH[1]))
        ix=$((BASH_REMATCH[4] + BASH_REMATCH[2] / 2)) iy=$((BASH_REMATCH[5] + BASH_REMATCH[3] / 2))
        return 0
    done
    return 1
}
tray_icon_docked() { find_tray_icon; }
tray_icon_gone() { ! find_tray_icon; }

tray_menu() { # opens the tray icon's menu
    xdotool mousemove "$ix" "$iy" click 3
    wait_for 3 popup_open
}

# ==========================================================================
log "scenario 1: one game session, from start to Exit"

# --- Start: the main window fades in --------------------------------------
# The pointer away from the window: the fade-in must come without input.
xdotool mousemove 10 1000
start_catching_main run1
if [ -z "$main" ]; then
    fail "main window appears" "a new window 232 pixels wide" "none within 10 s"
    exit 1
fi
spy_level "$main" "$tmp/fadein"
wait_for 3 spied_any "$tmp/fadein"
log "main window 0x$(printf %x "$main") created"
check "the window created is the main window" "$main" "$(wait_for 3 has_window 'Ворналь'; window_titled 'Ворналь')"

target=$((240 * UNIT))
faded=yes
if ! wait_for 3 spied_last_is "$tmp/fadein" "$target"; then
    # Qt sends queued requests when it next reads X events; a program that
    # does not flush after a timer tick stalls here until some input comes.
    fail "the fade-in reaches 240 without any input" \
        "_NET_WM_WINDOW_OPACITY $target (0xF0F0F0F0) within 3 s" \
        "stuck at $(tail -n1 "$tmp/fadein" | cut -d' ' -f2) ($(level_of "$main")/255)"
    faded=no
fi
stop_spy
mapfile -t fade < <(cut -d' ' -f2 "$tmp/fadein" | grep -v absent)
first=${fade[0]:-0}
check "the fade-in starts low (first level seen at most 160)" yes \
    "$( ((first <= 160 * UNIT)) && echo yes || echo "no: $((first / UNIT))")"
if [ $faded = yes ]; then
    log "ok: the fade-in reaches 240 without any input"
    steps_ok=yes prev=-1
    for v in "${fade[@]}"; do
        ((v % UNIT == 0 && (v / UNIT) % 5 == 0 && v >= prev)) || steps_ok="no: $v after $prev"
        prev=$v
    done
    check "the fade-in rises in steps of 5 without going back" yes "$steps_ok"
    distinct=$(printf '%s\n' "${fade[@]}" | sort -u | wc -l)
    check "the fade-in shows intermediate levels (at least 3 distinct)" yes \
        "$( ((distinct >= 3)) && echo yes || echo "no: $((${#fade[@]})) values")"
    # From the first level seen, the remaining 5 ms ticks take about
    # 1 ms per level; half that leaves room for a loaded machine.
    t_first=$(head -n1 "$tmp/fadein" | cut -d' ' -f1)
    t_last=$(grep -m1 " $target\$" "$tmp/fadein" | cut -d' ' -f1)
    took=$((t_last - t_first)) least=$(((240 - first / UNIT) / 2))
    check "the fade-in takes about 5 ms per step (at least ${least} ms, at most 3 s)" yes \
        "$( ((took >= least && took <= 3000)) && echo yes || echo "no: ${took} ms")"
else
    # Input makes the program send what it queued; the run needs the window up.
    geometry "$main"
    xdotool mousemove $((cx + 100)) $((cy + 100)) mousemove $((cx + 110)) $((cy + 110)) mousemove 10 1000
    wait_for 3 has_level "$main" 240 || fail "the fade-in ends at 240" 240 "$(level_of "$main")"
fi

# --- The main window ------------------------------------------------------
check "main window title" "Ворналь" "$(win_prop "$main" _NET_WM_NAME | sed -n 's/.*= "\(.*\)"$/\1/p')"
check "main window class" vornal "$(win_prop "$main" WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')"
check_outer_pos "main window at its stored position" "$main" 488 150
main_client
check "main window client width" 232 "$cw"
check "an in-window menu bar lies above the 377 pixel high client area" yes \
    "$( ((mb >= 12 && mb <= 40)) && echo yes || echo "no: client height $ch")"
check "the main window is in the window list" yes "$(in_client_list "$main" && echo yes || echo no)"
actions=$(win_prop "$main" _NET_WM_ALLOWED_ACTIONS)
check "the window manager may minimise and close the main window, not maximise or resize it" \
    "minimise close" \
    "$(grep -q MINIMIZE <<<"$actions" && printf minimise) $(grep -q CLOSE <<<"$actions" && printf close)$(
        grep -o '_NET_WM_ACTION_\(MAXIMIZE\|RESIZE\)[A-Z_]*' <<<"$actions" | sed 's/^/ /' | tr -d '\n')"

# --- Dragging the main window by its background ---------------------------
# Client points: 20,10 and 200,275 bare background, 114,78 the score
# label, 66,158 the text lines, 116,220 the reset button.
drag_check() { # what button client-x client-y dx dy moves(yes|no)
    geometry "$main"
    local x0=$ox y0=$oy
    main_client
    drag "$2" $((mx + $3)) $((my + $4)) "$5" "$6"
    local want="$x0,$y0"
    if [ "$7" = yes ]; then
        want="$((x0 + $5)),$((y0 + $6))"
        wait_for 3 at_outer_pos "$main" "$want"
    else
        sleep 0.3 # nothing should happen; give it the chance to go wrong
    fi
    check "$1" "$want" "$(outer_pos "$main")"
}
drag_check "a left-button drag on the background moves the window by the pointer's travel" \
    1 20 10 40 25 yes
drag_check "a right-button drag on the background moves it back by the pointer's travel" \
    3 20 10 -40 -25 yes
drag_check "a later left-button drag moves it by the pointer's travel" 1 200 275 -17 31 yes
drag_check "a drag started on the score label moves nothing" 1 114 78 30 20 no
drag_check "a drag started on the text lines moves nothing" 1 66 158 30 20 no
drag_check "a drag started on the reset button moves nothing" 1 116 220 30 20 no
# Back to the stored place, so the windows overlap as designed.
geometry "$main"
main_client
drag 1 $((mx + 20)) $((my + 10)) $((488 - ox)) $((150 - oy))
wait_for 3 at_outer_pos "$main" "488,150"

# --- The tray icon and its menu -------------------------------------------
if wait_for 5 tray_icon_docked; then
    log "ok: tray icon 0x$(printf %x "$icon") docked in the tray host at $ix,$iy"
    check "the docked icon belongs to the program" "$pid" \
        "$(win_prop "$icon" _NET_WM_PID | sed -n 's/.*= //p')"
else
    fail "tray icon docked in the tray host" "a vornal window inside trayer" "none"
fi
if [ -n "${icon:-}" ]; then
    xdotool mousemove $((ix - 3)) "$iy" mousemove "$ix" "$iy"
    check "resting on the tray icon shows a tooltip" yes \
        "$(wait_for 5 tooltip_shown && echo yes || echo no)"
    tray_menu
    menus=$(popups)
    check "right click on the tray icon opens one menu" 1 "$(wc -w <<<"$menus")"
    xdotool key Escape
    check "Escape closes the tray menu" yes "$(wait_for 3 no_popup && echo yes || echo no)"
    xdotool mousemove 10 1000
fi

# --- A hardware window under the main window ------------------------------
profession_command 1 basic
wait_for 5 has_window 'Основное железо'
form2=$(window_titled 'Основное железо')
if [ -z "$form2" ]; then
    fail "Писатель > Обычное железо shows the basic hardware window" "Основное железо" "no such window"
    exit 1
fi
wait_for 3 viewable "$form2"
check "the basic hardware window is shown" IsViewable "$(map_state "$form2")"
check_outer_pos "the basic hardware window at its stored position" "$form2" 241 337
check_levels "the basic hardware window shows at level 240" 240 "$form2"

# --- The track bar sets every window's level ------------------------------
focus_track_bar
xdotool key End
check_levels "End: main and basic hardware windows opaque" 255 "$main" "$form2"
xdotool key Home
check_levels "Home: main and basic hardware windows at level 0" 0 "$main" "$form2"

# Client points of bare background over the hardware window, and one that
# is over nothing but the desktop.
main_client
points=()
for p in "3,175" "3,260" "229,282" "24,356" "205,356" "120,283" "229,370"; do
    points+=("$((mx + ${p%,*})),$((my + ${p#*,}))")
done
desk_point="$((mx + 3)),$((my + 40))"
screenshot "$tmp/s.png"
desk=$(pixels "$tmp/s.png" "10,1000")
at_desk() {
    screenshot "$tmp/s.png"
    [ "$(pixels "$tmp/s.png" "${points[@]}" "$desk_point" | sort -u)" = "$desk" ]
}
check "at level 0 the windows are fully transparent (the desktop shows through)" yes \
    "$(wait_for 3 at_desk && echo yes || echo "no: $(pixels "$tmp/s.png" "$desk_point") over desktop $desk")"

xdotool key End
check_levels "End again: both opaque" 255 "$main" "$form2"
mapfile -t above < <(stable_pixels "${points[@]}")
front "$form2"
mapfile -t below < <(stable_pixels "${points[@]}")
screenshot "$art/opaque-hardware-window-in-front.png"
focus_track_bar
xdotool key Home Page_Up Page_Up Page_Up Page_Up Page_Up Page_Up Page_Up Page_Up
wait_for 3 level_is_not "$main" 0
level=$(level_of "$main")
check "Page Up from 0 gives a level between 0 and 255" yes \
    "$( [[ $level =~ ^[0-9]+$ ]] && ((level > 0 && level < 255)) && echo yes || echo "no: $level")"
[[ $level =~ ^[0-9]+$ ]] || level=128
check_levels "Page Up: the basic hardware window follows" "$level" "$form2"

# The compositor blends each window over what lies under it:
# main over (hardware window over desktop).
read -r dr dg db <<<"$desk"
expected=()
for i in "${!points[@]}"; do
    read -r ar ag ab <<<"${above[i]}"
    read -r br bg bb <<<"${below[i]}"
    e=""
    for c in r g b; do
        case $c in r) top=$ar mid=$br bot=$dr ;; g) top=$ag mid=$bg bot=$dg ;; b) top=$ab mid=$bb bot=$db ;; esac
        under=$(((level * mid + (255 - level) * bot + 127) / 255))
        e+="$(((level * top + (255 - level) * under + 127) / 255)) "
    done
    expected+=("${e% }")
done
blended() {
    local seen i c
    screenshot "$tmp/s.png"
    mapfile -t seen < <(pixels "$tmp/s.png" "${points[@]}")
    for i in "${!points[@]}"; do
        read -r -a s <<<"${seen[i]}"
        read -r -a e <<<"${expected[i]}"
        for c in 0 1 2; do near "${s[c]}" "${e[c]}" 6 || return 1; done
    done
}
if wait_for 3 blended; then
    log "ok: the main window is blended with the hardware window and the desktop behind it"
else
    fail "the main window is blended with the windows behind it at level $level" \
        "$(printf '(%s) ' "${expected[@]}")" "$(pixels "$tmp/s.png" "${points[@]}" | tr '\n' ' ')"
fi
visible=no
for i in "${!points[@]}"; do
    read -r -a s <<<"$(pixels "$tmp/s.png" "${points[i]}")"
    read -r -a o <<<"${above[i]}"
    for c in 0 1 2; do near "${s[c]}" "${o[c]}" 15 || visible=yes; done
done
check "the blend differs visibly from the opaque main window" yes "$visible"
main_client
convert "$tmp/s.png" -crop "560x470+$((ox - 250))+$((oy - 20))" +repage "$art/translucent.png"

# --- The other windows take the level, hidden or shown --------------------
profession_command 5 additional
wait_for 5 has_window 'Дополнительное железо'
form3=$(window_titled 'Дополнительное железо')
[ -n "$form3" ] && wait_for 3 viewable "$form3"
check "Программист > Дополнительное железо shows the additional hardware window" IsViewable \
    "$(map_state "${form3:-}")"

front "$main"
main_client
xdotool mousemove $((mx + 48 + 64)) $((my + 344 + 12)) click 1
wait_for 5 has_window 'Справка'
form5=$(window_titled 'Справка')
[ -n "$form5" ] && wait_for 3 viewable "$form5"
check "the Справка button shows the Help window" IsViewable "$(map_state "${form5:-}")"

if [ -n "${icon:-}" ]; then
    tray_menu && xdotool key --delay 40 Down Return
    wait_for 5 has_window 'О программе'
fi
about=$(window_titled 'О программе')
[ -n "$about" ] && wait_for 3 viewable "$about"
check "О программе in the tray menu shows the About window" IsViewable "$(map_state "${about:-}")"
if [ -n "$about" ]; then
    front "$main"
    main_client
    xdotool mousemove $((mx + 160)) $((cy + mb / 2)) click 1
    check "О программе in the menu bar brings the same About window to the front" "yes 1" \
        "$(wait_for 3 active_is "$about" && echo yes || echo no) $(count_titled 'О программе')"
fi

if [ -n "$form3" ] && [ -n "$form5" ] && [ -n "$about" ]; then
    check_levels "windows hidden during the track bar move show at its level" "$level" \
        "$form3" "$form5" "$about"
    check_outer_pos "the additional hardware window at its stored position" "$form3" 273 567
    check_outer_pos "the Help window at its stored position" "$form5" 244 376
    # Centred by the frame the window manager draws, not by the client area.
    geometry "$about"
    read -r sw sh < <(xwininfo -root | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}')
    if near $((2 * ox + ow)) "$sw" 6 && near $((2 * oy + oh)) "$sh" 6; then
        log "ok: the About window's frame is centred on the screen at its first show"
    else
        fail "the About window's frame is centred on the screen at its first show" \
            "centre $((sw / 2)),$((sh / 2)) (±3)" "centre $((ox + ow / 2)),$((oy + oh / 2)), frame ${ow}x${oh}+$ox+$oy"
    fi

    all=("$main" "$form2" "$form3" "$about" "$form5")
    focus_track_bar
    xdotool key End
    check_levels "End: all five windows opaque" 255 "${all[@]}"
    xdotool key Left
    check_levels "Left: all five windows at 254" 254 "${all[@]}"
    xdotool key Page_Down
    wait_for 3 level_is_not "$main" 254
    level=$(level_of "$main")
    check_levels "Page Down: all five windows at the main window's level" "$level" "${all[@]}"

    # A window hidden again keeps following the track bar.
    front "$form5"
    xdotool key alt+F4
    wait_for 3 unviewable "$form5"
    check "the Help window hides when closed" yes "$(unviewable "$form5" && echo yes || echo no)"
    focus_track_bar
    xdotool key Home Right Right Right
    check_levels "Home, Right ×3: the shown windows at 3" 3 "$main" "$form2" "$form3" "$about"
    front "$main"
    main_client
    xdotool mousemove $((mx + 48 + 64)) $((my + 344 + 12)) click 1
    wait_for 3 has_window 'Справка'
    front "$main"
    xdotool mousemove $((mx + 48 + 64)) $((my + 344 + 12)) click 1
    # Closing destroyed the native window; the shown one is new.
    wait_for 3 has_window 'Справка'
    form5=$(window_titled 'Справка')
    wait_for 3 viewable "${form5:-}"
    all=("$main" "$form2" "$form3" "$about" "$form5")
    check "Справка pressed twice gives one Help window" 1 "$(count_titled 'Справка')"
    check_levels "the Help window shown again is at the level set while it was hidden" 3 "$form5"
    focus_track_bar
    xdotool key End
    check_levels "End: all five opaque again" 255 "${all[@]}"
fi

# --- Minimise to the tray and back ----------------------------------------
shown=("$main" "$form2" ${form3:+"$form3"} ${about:+"$about"} ${form5:+"$form5"})
geometry "$main"
before_tray="$ox,$oy"
xdotool windowminimize "$main"
if wait_for 5 none_viewable "${shown[@]}"; then
    log "ok: minimising hides the main window and the shown secondary windows"
else
    fail "minimising hides the main window and the shown secondary windows" \
        "$(repeat_word IsUnMapped ${#shown[@]})" "$(for w in "${shown[@]}"; do map_state "$w"; done | tr '\n' ' ')"
fi
check "no taskbar entry is left for the main window" no "$(in_client_list "$main" && echo yes || echo no)"
check "the tray icon stays" yes "$(tray_icon_docked && echo yes || echo no)"
check "the program keeps running in the tray" yes "$(running && echo yes || echo no)"

if [ -n "${icon:-}" ]; then
    xdotool mousemove "$ix" "$iy" click 1
    sleep 0.6 # longer than a double-click, so the next clicks stand alone
    check "a single click on the tray icon does nothing" IsUnMapped "$(map_state "$main")"
    xdotool mousemove "$ix" "$iy" click --repeat 2 --delay 80 1
    if wait_for 5 all_viewable "${shown[@]}"; then
        log "ok: a double-click on the tray icon brings every window back"
    else
        fail "a double-click on the tray icon brings every window back" \
            "$(repeat_word IsViewable ${#shown[@]})" "$(for w in "${shown[@]}"; do map_state "$w"; done | tr '\n' ' ')"
    fi
    check "the main window is back in the window list" yes \
        "$(wait_for 3 in_client_list "$main" && echo yes || echo no)"
    check "the main window returns where it was" "$before_tray" "$(outer_pos "$main")"
fi

# --- Exit from the tray menu ----------------------------------------------
check_levels "before Exit the main window is opaque" 255 "$main"
spy_level "$main" "$tmp/fadeout"
wait_for 3 spied_any "$tmp/fadeout"
watch_window "$main" "$tmp/fadeout.xev" || fail "xev watches the main window" "ready" "not within 5 s"
before=$(changes_of "$tmp/fadeout.xev")
asked=$(now_ms)
if [ -n "${icon:-}" ]; then
    tray_menu && xdotool key --delay 40 Down Down Return
fi
wait_for 15 not_running
ended=$(now_ms)
if running; then
    fail "Выход in the tray menu ends the program" "exit within 15 s" "still running"
else
    wait "$pid"
    rc=$?
    pid=""
    check "the program exits with code 0 after Выход" 0 "$rc"
    log "the program ended $((ended - asked)) ms after Выход"
fi
stop_spy
wait_for 5 window_ended "$tmp/fadeout.xev"
stop_watch
# 255 to 240, then 239 down to 0: one change each, however fast they come.
check "the fade-out sets the levels 240, 239, ... 0 once each" 241 \
    $(($(changes_of "$tmp/fadeout.xev") - before))
mapfile -t fade < <(cut -d' ' -f2 "$tmp/fadeout" | grep -v absent | grep -v "^$((255 * UNIT))\$")
steps_ok=yes prev=$((240 * UNIT))
for v in "${fade[@]}"; do
    ((v <= prev)) || steps_ok="no: $v after $prev"
    prev=$v
done
check "the fade-out only goes down from 240" yes "$steps_ok"
check "the tray icon is removed" yes "$(wait_for 5 tray_icon_gone && echo yes || echo no)"
check_silent run1

# ==========================================================================
log "scenario 2: Exit while the main window is in the tray"
start_program run2
wait_for 10 has_window 'Ворналь'
main=$(window_titled 'Ворналь')
wait_for 5 viewable "${main:-}"
wait_for 5 tray_icon_docked
if [ -z "$main" ] || [ -z "${icon:-}" ]; then
    fail "second start: main window and tray icon" "both" "window '${main}' icon '${icon:-}'"
else
    xdotool windowminimize "$main"
    wait_for 5 unviewable "$main"
    check "the main window is in the tray" IsUnMapped "$(map_state "$main")"
    tray_menu && xdotool key --delay 40 Down Down Return
    came_back=no
    deadline=$(($(now_ms) + 15000))
    while running && [ "$(now_ms)" -lt "$deadline" ]; do
        viewable "$main" && came_back=yes
        sleep 0.02
    done
    if running; then
        fail "Выход from the tray ends the program" "exit within 15 s" "still running"
    else
        wait "$pid"
        rc=$?
        pid=""
        check "the program exits with code 0 after Выход from the tray" 0 "$rc"
    fi
    check "the main window is not shown again on the way out" no "$came_back"
fi
stop_program
check_silent run2

# ==========================================================================
log "scenario 3: the window manager closes the main window right after start"
start_catching_main run3
if [ -z "$main" ] || ! wait_for 5 viewable "$main" || ! front "$main"; then
    fail "third start: the main window gets the focus" "an active window titled Ворналь" "'$main'"
else
    spy_level "$main" "$tmp/close"
    xdotool key alt+F4
    if wait_for 15 not_running; then
        wait "$pid"
        rc=$?
        pid=""
        check "the program exits with code 0 when the window manager closes it" 0 "$rc"
    else
        fail "Alt+F4 on the main window ends the program" "exit within 15 s" "still running"
    fi
    stop_spy
    log "levels seen: $(cut -d' ' -f2 "$tmp/close" | grep -v absent | awk -v u=$UNIT '{printf "%d ", $1 / u}')"
fi
stop_program
check_silent run3

if ((failures > 0)); then
    echo "$failures check(s) failed; screenshots in $art"
    exit 1
fi
log "all checks passed"
