#!/usr/bin/python3
"""The game's windows on a real X desktop, checked from outside: on screen
at every scale, the hardware windows apart and every close button in reach,
every hint whole on the screen, one taskbar button and the program's icon
everywhere, the Help window never stranded, restores onto the virtual
desktop the player is on, screens that shrink and a monitor unplugged while
the game runs, and a press held on a status line during the fade-out.

    windows_test.py GROUP PROGRAM

GROUP picks the desktop (DESKTOPS) and the cases; the script starts that
private desktop itself.
Every group ends the program with SIGTERM: code 0 within its usual time,
nothing printed."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_support import (ABOUT, EXIT_BOUND, FORM2, FORM3, HELP, MAIN, Desktop, Game, Report,  # noqa: E402
                             near, on_private_desktop, wait_for, xdotool)

DESKTOPS = {
    "scale-1": ["--wm", "--size", "1600x1000"],
    "scale-1.25": ["--wm", "--size", "1600x1000"],
    "scale-1.5": ["--wm", "--size", "1600x1000"],
    "scale-2": ["--wm", "--size", "1600x1000"],
    "hints-1": ["--wm", "--size", "1600x1000"],
    "hints-1.25": ["--wm", "--size", "1600x1000"],
    "hints-1.5": ["--wm", "--size", "1600x1000"],
    "hints-2": ["--wm", "--size", "1600x1000"],
    "hints-narrow": ["--wm", "--size", "800x600"],
    "help": ["--full"],
    "desktops": ["--full"],
    "shrink-wm": ["--full", "--size", "1600x1000"],
    "shrink-no-wm": ["--size", "1600x1000"],
    "closing-press": ["--wm"],
    "monitors": ["--wm", "--size", "3600x1000"],
    "apart": ["--wm", "--size", "1920x1080"],
}

# The designed outer top-left corners, at 96 dpi.
DESIGNED = {MAIN: (488, 150), FORM2: (241, 337), FORM3: (273, 567), HELP: (244, 376)}
CLIENT_H = 377  # the main window's client area, under its menu bar
CASCADE = (32, 230)  # the second hardware window's designed offset from the first
# The score box in the main window's client area, under its menu bar.
SCORE_BOX = (48, 32, 137, 89)
# Where the first row of check boxes ends, from a hardware window's client top.
FIRST_ROW_BOTTOM = 75
# Across the menu bar, inside "Выбрать Профессию" and "О программе".
MENU_ITEMS = ((12, 112), (136, 196))

group, program = sys.argv[1], sys.argv[2]
on_private_desktop(DESKTOPS[group])

report = Report()
desk = Desktop()
tmp = tempfile.mkdtemp(prefix="vornal-windows.")
scale = float(group.split("-")[1]) if group.startswith(("scale-", "hints-")) and group[-1].isdigit() else 1.0
game = None


def start(label, env=None, case=None):
    """Starts the game (a new case of the report first, if given); its main
    window once shown, or None."""
    global game
    if case:
        report.begin(case)
    game = Game(program, tmp, label, env)
    main = wait_for(lambda: desk.titled(game.pid, MAIN), 10)
    if not main or not wait_for(lambda: desk.viewable(main), 5):
        report.fail("the main window appears", "a shown window " + MAIN, "none")
        return None
    return main


def shown(title, timeout=10):
    return wait_for(lambda: next((w for w in [desk.titled(game.pid, title)] if w and desk.viewable(w)), None),
                    timeout)


def focus(win):
    if desk.have_wm():
        xdotool("windowactivate", "--sync", win.id)
    else:
        xdotool("windowfocus", "--sync", win.id)


def menu(main, *keys):
    """A menu bar command by keyboard, as in the fault tests."""
    focus(main)
    xdotool("key", "--delay", 60, "alt", *keys)


COMMANDS = {FORM2: ("Down", "Right", "Return"), FORM3: ("Down", "Right", "Down", "Return"),
            ABOUT: ("Right", "Return")}


def command(main, title):
    """Shows a window by its own command; None if it does not show."""
    if title == HELP:
        # In front, so no other window covers the button.
        focus(main)
        x, y, w, h = desk.client(main)
        # The button "Справка", in the client area under the menu bar.
        xdotool("mousemove", int(x + 112 * scale), int(y + h - (CLIENT_H - 356) * scale), "click", 1)
    else:
        menu(main, *COMMANDS[title])
    win = shown(title)
    if not win:
        report.fail(title + " shows on its command", "a shown window", "none")
    return win


def settled_frame(win):
    """The frame once the window manager and the program have stopped moving it."""
    last = None
    for _ in range(50):
        frame, _top = desk.frame(win)
        if frame == last:
            return frame
        last = frame
        time.sleep(0.1)
    return last


def inside(frame, area):
    x, y, w, h = frame
    ax, ay, aw, ah = area
    return x >= ax and y >= ay and x + w <= ax + aw and y + h <= ay + ah


def on_screen(frame, screen):
    """Wholly inside; wider than the screen, its right edge (the close button)
    on the screen's (but for a device pixel or two of rounding), so that it
    hides no more than it must, and only on the left; taller, its top at the
    screen's."""
    x, y, w, h = frame
    sw, sh = screen
    return (sw - 2 <= x + w <= sw if w > sw else 0 <= x <= sw - w) and (y == 0 if h > sh else 0 <= y <= sh - h)


def check_on_screen(title, win, designed=None):
    """Wholly on the screen when it fits; at its designed place when it fits there."""
    sw, sh = desk.screen_size()
    # Time for the program to follow a change of the screen.
    wait_for(lambda: on_screen(desk.frame(win)[0], (sw, sh)), 3)
    frame = settled_frame(win)
    x, y, w, h = frame
    if w <= sw and h <= sh:
        report.verify("%s wholly on the %dx%d screen" % (title, sw, sh), inside(frame, (0, 0, sw, sh)),
                      "frame %dx%d at %d,%d" % (w, h, x, y))
    else:
        report.verify("%s, larger than the screen, has its close button on it and hides no more than it must"
                      % title, on_screen(frame, (sw, sh)),
                      "frame %dx%d at %d,%d" % (w, h, x, y))
    if designed:
        dx, dy = round(designed[0] * scale), round(designed[1] * scale)
        if dx + w <= sw and dy + h <= sh:
            report.verify("%s at its designed place %d,%d" % (title, dx, dy),
                          abs(x - dx) <= 2 and abs(y - dy) <= 2, "%d,%d" % (x, y))
    return frame


def close_by_wm(win):
    focus(win)
    xdotool("key", "--clearmodifiers", "alt+F4")
    return wait_for(lambda: not desk.viewable(win), 3)


def player_moves(win, x, y):
    """As the player would by the title bar: a move the program did not make."""
    xdotool("windowmove", win.id, x, y)
    return wait_for(lambda: settled_frame(win)[:2] == (x, y) or desk.client(win)[:2] == (x, y), 3)


# ==========================================================================
def cases_scale():
    main = start("scale", {"QT_SCALE_FACTOR": str(scale)}, case="every window on a 1600x1000 screen at scale %g" % scale)
    if not main:
        return
    check_on_screen(MAIN, main, DESIGNED[MAIN])
    check_menu_highlight(main)
    check_right_into_submenu(main)
    report.begin("every window on a 1600x1000 screen at scale %g" % scale)
    for title in (FORM2, FORM3, ABOUT, HELP):
        win = command(main, title)
        if win:
            check_on_screen(title, win, DESIGNED.get(title))

    check_apart()
    check_score_box(main)

    report.begin("a window the player moved stays there (scale %g)" % scale)
    win = desk.titled(game.pid, FORM3)
    if win and desk.viewable(win):
        # Somewhere its close button stays on the screen, even when it is wider.
        sw, _sh = desk.screen_size()
        player_moves(win, min(30, sw - settled_frame(win)[2] - 10), 40)
        moved = settled_frame(win)
        if close_by_wm(win):
            again = command(main, FORM3)
            if again:
                back = settled_frame(again)
                report.verify("%s opens where the player left it" % FORM3, near(moved, back),
                              "left at %d,%d, opens at %d,%d" % (moved[:2] + back[:2]))

    win = desk.titled(game.pid, FORM3)
    if win and desk.viewable(win):
        check_drags(FORM3, win)

    report.begin("a window pushed mostly off the screen, its title bar still in reach (scale %g)" % scale)
    win = desk.titled(game.pid, FORM2)
    if win and desk.viewable(win):
        sw, _sh = desk.screen_size()
        # 82 px at 1x: the close button off the screen, the title bar's left end on it.
        player_moves(win, sw - round(82 * scale), 340)
        moved = settled_frame(win)
        # Its command again: the window is already shown, so it only comes to the front.
        command(main, FORM2)
        time.sleep(0.5)
        now = settled_frame(win)
        report.verify("%s left where the player put it" % FORM2, near(moved, now),
                      "left at %d,%d, now at %d,%d" % (moved[:2] + now[:2]))


def menu_bar(main):
    """The menu bar's pixels as shown: (width, height, bytes of BGRX)."""
    x, y, w, h = desk.client(main)
    height = h - round(CLIENT_H * scale)
    return w, height, desk.root.get_image(x, y, w, height, X.ZPixmap, 0xFFFFFFFF).data


def highlighted(plain, now):
    """The menus whose place on the bar looks other than with nothing highlighted."""
    w, h, before = plain
    after = now[2]
    menus = []
    for i, (left, right) in enumerate(MENU_ITEMS):
        x0, x1 = round(left * scale), round(right * scale)
        rows = range(2, h - 2)
        changed = sum(before[(y * w + x) * 4:(y * w + x) * 4 + 3] != after[(y * w + x) * 4:(y * w + x) * 4 + 3]
                      for y in rows for x in range(x0, x1))
        if changed > 0.4 * (x1 - x0) * len(rows):
            menus.append(i)
    return menus


def check_menu_bar_line(bar):
    """The line under the menu bar runs unbroken from end to end."""
    w, h, data = bar
    pixel = lambda x, y: data[(y * w + x) * 4:(y * w + x) * 4 + 3]  # noqa: E731
    background = pixel(2, 2)
    rows = [y for y in range(h - 6, h) if sum(pixel(x, y) != background for x in range(w)) > 0.9 * w]
    gaps = [(x, y) for y in rows for x in range(w) if pixel(x, y) != pixel(0, y)]
    report.verify("the line under the menu bar without gaps", rows and not gaps,
                  "line rows %s, gaps at %s" % (rows, gaps[:8]))


def check_menu_highlight(main):
    """F10 and a lone Alt highlight the first menu in sight; the highlight
    follows Right and Left and goes with Escape."""
    report.begin("the menu bar's keyboard highlight (scale %g)" % scale)
    sw, sh = desk.screen_size()
    xdotool("mousemove", sw - 1, sh - 1)
    focus(main)
    time.sleep(0.3)
    plain = menu_bar(main)
    check_menu_bar_line(plain)
    for first in ("F10", "alt"):
        for key, expected in ((first, [0]), ("Right", [1]), ("Left", [0]), ("Escape", [])):
            xdotool("key", key)
            if wait_for(lambda: highlighted(plain, menu_bar(main)) == expected, 1.5):
                seen = expected
            else:
                seen = highlighted(plain, menu_bar(main))
            report.check("after %s%s the menus highlighted" % (first, "" if key == first else ", " + key),
                         expected, seen)
        report.verify("after %s and Escape the menu bar as before" % first, menu_bar(main) == plain)


def check_right_into_submenu(main):
    """With the pointer resting on "Писатель" until its menu opens, Right goes
    into that menu: Return then picks its "Обычное железо"."""
    report.begin("Right into a menu the pointer opened (scale %g)" % scale)
    focus(main)
    x, y, _w, h = desk.client(main)
    bar = h - round(CLIENT_H * scale)
    xdotool("mousemove", x + round(60 * scale), y + bar // 2, "click", 1)
    menus = wait_for(lambda: desk.popups(game.pid), 3)
    if not report.verify("the pointer opens Выбрать Профессию", menus):
        return
    mx, my, mw, mh = desk.client(menus[0])
    # "Писатель", the first of five entries; a few steps, as a hand moves.
    entry = my + mh // 10
    for step in range(8, -1, -2):
        xdotool("mousemove", mx + mw // 2 - step, entry)
    opened = wait_for(lambda: len(desk.popups(game.pid)) >= 2, 3)
    if not report.verify("resting on Писатель opens its menu", opened, len(desk.popups(game.pid))):
        xdotool("key", "Escape", "Escape")
        return
    xdotool("key", "--delay", 100, "Right", "Return")
    report.verify("Right and Return pick Обычное железо: %s shows" % FORM2, shown(FORM2, 3))
    about = desk.titled(game.pid, ABOUT)
    report.verify("and not " + ABOUT, not (about and desk.viewable(about)))
    if about and desk.viewable(about):
        close_by_wm(about)


# Each drag's travel across and down, in device pixels: odd ones too, which
# at a fractional scale are no whole number of logical pixels.
DRAG_TRAVELS = ((60, 60), (1, 1), (3, 3), (37, 37), (10, 10), (3, -1), (1, 37))


def check_drags(title, win):
    """Background drags from places the player left the window at by its
    title bar, any device pixel, the pointer going 10 px a step: the window
    moves by exactly as much as the pointer, across and down."""
    report.begin("dragging %s by its background (scale %g)" % (title, scale))
    for n, (dx, dy) in enumerate(DRAG_TRAVELS):
        player_moves(win, 97 + 7 * n, 61 + 3 * n)
        focus(win)
        frame = settled_frame(win)
        x, y, _w, _h = desk.client(win)
        # A bare spot above the first category, a little further on each time.
        start = (x + round((6 + 37 * (n % 5)) * scale + n % 3), y + round(12 * scale) + n % 2)
        xdotool("mousemove", *start)
        xdotool("mousedown", 1)
        steps = max(1, -(-max(abs(dx), abs(dy)) // 10))
        for step in range(1, steps + 1):
            xdotool("mousemove", start[0] + round(dx * step / steps), start[1] + round(dy * step / steps))
            time.sleep(0.03)
        xdotool("mouseup", 1)
        after = settled_frame(win)
        report.check("drag %d: the frame moved with the pointer, %+d,%+d" % (n + 1, dx, dy), (dx, dy),
                     (after[0] - frame[0], after[1] - frame[1]))


def check_apart(scale=None):
    """Both hardware windows readable, the second (opened later) in front:
    the first's title bar and first row clear of the second wherever the
    two fit one above the other on the screen, and its title bar always."""
    scale = globals()["scale"] if scale is None else scale
    first, second = desk.titled(game.pid, FORM2), desk.titled(game.pid, FORM3)
    if not (first and second and desk.viewable(first) and desk.viewable(second)):
        report.fail("both hardware windows shown", "both", "%s, %s" % (first, second))
        return
    settled_frame(first)
    settled_frame(second)
    (fx, fy, fw, fh), top = desk.frame(first)
    (sx, sy, sw, sh), _top = desk.frame(second)
    _w, screen_h = desk.screen_size()
    band = top + round(FIRST_ROW_BOTTOM * scale)
    fits = band + sh <= screen_h
    shown = band if fits else top
    covered = sx < fx + fw and fx < sx + sw and sy < fy + shown and fy < sy + sh
    report.verify("scale %g: %s leaves %s's %s in sight" % (scale, FORM3, FORM2,
                                                          "title bar and first row" if fits else "title bar"),
                  not covered, "%s %dx%d at %d,%d (its %d px at the top), %s %dx%d at %d,%d"
                  % (FORM2, fw, fh, fx, fy, shown, FORM3, sw, sh, sx, sy))


def check_score_box(main):
    """At the scales whose screen leaves room for it, neither hardware window
    covers the score box."""
    if scale > 1.25:
        return
    x, y, _w, h = desk.client(main)
    top = y + h - round(CLIENT_H * scale)
    bx, by, bw, bh = [round(v * scale) for v in SCORE_BOX]
    box = (x + bx, top + by, bw, bh)
    for title in (FORM2, FORM3):
        win = desk.titled(game.pid, title)
        if win and desk.viewable(win):
            (wx, wy, ww, wh), _top = desk.frame(win)
            covers = wx < box[0] + box[2] and box[0] < wx + ww and wy < box[1] + box[3] and box[1] < wy + wh
            report.verify("%s leaves the score box in sight" % title, not covers,
                          "frame %dx%d at %d,%d, score box %s" % (ww, wh, wx, wy, box))


def check_box_centre(n):
    """Check box n of a hardware window, its indicator's centre from the
    client's top-left, in logical pixels."""
    column, row = (n - 1) // 10, (n - 1) % 10
    return 16 + 168 * column + 8, 56 + 24 * row + 9


KNOWN_TIPS = []  # the program's hint windows seen so far
last_search = [0.0]


def hint_shown():
    """The hint window on screen, if any. The program shows its hints in one
    window it keeps: once seen, that one is looked at first, which costs one
    request where a search of every window costs hundreds, fifty times a
    second. A search still runs every half second, so that a hint in any
    other window shows as well."""
    for tip in KNOWN_TIPS:
        if desk.viewable(tip):
            return tip
    if KNOWN_TIPS and time.monotonic() - last_search[0] < 0.5:
        return None
    last_search[0] = time.monotonic()
    tips = [w for w in desk.tooltips(game.pid) if desk.viewable(w)]
    KNOWN_TIPS.extend(w for w in tips if w.id not in {k.id for k in KNOWN_TIPS})
    return tips[0] if tips else None


def hover_hints(title, win):
    """Every check box's hint in turn: each whole on the screen. A window
    wider than the screen is moved, as the player would, to reach the rest."""
    sw, sh = desk.screen_size()
    whole = 0
    for n in range(1, 51):
        cx, cy = check_box_centre(n)
        x, y, _w, _h = desk.client(win)
        px, py = x + round(cx * scale), y + round(cy * scale)
        if not (0 <= px < sw):
            frame = settled_frame(win)
            player_moves(win, 0 if px < 0 else sw - frame[2], frame[1])
            x, y, _w, _h = desk.client(win)
            px, py = x + round(cx * scale), y + round(cy * scale)
        if not desk.has_input_focus(win):
            focus(win)
        # Off the boxes first, so the last hint goes and the next is new.
        xdotool("mousemove", x + 2, y + 2)
        wait_for(lambda: hint_shown() is None, 2)
        xdotool("mousemove", px, py)
        tip = wait_for(hint_shown, 3)
        if not tip:
            report.fail("%s item %d shows its hint" % (title, n), "a hint", "none")
            continue
        hx, hy, hw, hh = desk.client(tip)
        if 0 <= hx and 0 <= hy and hx + hw <= sw and hy + hh <= sh:
            whole += 1
        else:
            report.fail("%s item %d: its hint whole on the %dx%d screen" % (title, n, sw, sh),
                        "inside the screen", "%dx%d at %d,%d" % (hw, hh, hx, hy))
    report.log("%s: %d of 50 hints whole on the screen" % (title, whole))


def cases_hints():
    sw, sh = desk.screen_size()
    main = start("hints", {"QT_SCALE_FACTOR": str(scale)},
                 case="every hint whole on a %dx%d screen at scale %g" % (sw, sh, scale))
    if not main:
        return
    for title in (FORM2, FORM3):
        win = command(main, title)
        if win:
            # On the narrow screen too: whole where it fits, else hiding no more than it must.
            check_on_screen(title, win)
            hover_hints(title, win)
            close_by_wm(win)


def cases_help():
    main = start("help", case="one taskbar button, the program's icon on every window")
    if not main:
        return
    windows = {MAIN: main}
    # Справка first: the About box opens over its button.
    for title in (FORM2, FORM3, HELP, ABOUT):
        windows[title] = command(main, title)
    main_icon = desk.prop(main, "_NET_WM_ICON")
    report.verify("the main window has an icon", main_icon is not None and len(main_icon) > 0)
    for title, win in windows.items():
        if not win:
            continue
        icon = desk.prop(win, "_NET_WM_ICON")
        report.verify(title + " carries the program's icon",
                      icon is not None and main_icon is not None and list(icon) == list(main_icon))
        # A taskbar goes by the first type it knows; Qt names "normal" after "utility".
        in_taskbar = (desk.first_type(win) == "_NET_WM_WINDOW_TYPE_NORMAL" and
                      "_NET_WM_STATE_SKIP_TASKBAR" not in desk.states(win))
        report.check(title + (" has the taskbar button" if title == MAIN else " takes no taskbar entry"),
                     title == MAIN, in_taskbar)

    report.begin("the Help window: ordinary, out of the taskbar across hide, show and minimise")
    help_win = windows[HELP]
    if windows[ABOUT]:
        close_by_wm(windows[ABOUT])
    if not help_win:
        return
    report.verify("Справка is an ordinary window", desk.first_type(help_win) == "_NET_WM_WINDOW_TYPE_NORMAL",
                  desk.types(help_win))
    actions = desk.prop(help_win, "_NET_WM_ALLOWED_ACTIONS")
    actions = {desk.atom_name(a) for a in actions} if actions is not None else set()
    for action in ("_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_RESIZE"):
        report.verify("Справка allows " + action, action in actions, sorted(actions))
    close_by_wm(help_win)
    help_win = command(main, HELP)
    if not help_win:
        return
    report.verify("Справка still out of the taskbar after hide and show",
                  "_NET_WM_STATE_SKIP_TASKBAR" in desk.states(help_win), desk.states(help_win))
    xdotool("windowminimize", help_win.id)
    report.verify("Справка minimises", wait_for(lambda: desk.wm_state(help_win) == 3, 3),
                  desk.wm_state(help_win))
    report.verify("Справка out of the taskbar while minimised",
                  "_NET_WM_STATE_SKIP_TASKBAR" in desk.states(help_win), desk.states(help_win))
    command(main, HELP)
    report.verify("Справка comes back restored", wait_for(lambda: desk.wm_state(help_win) == 1
                                                           and desk.viewable(help_win), 3),
                  desk.wm_state(help_win))
    report.verify("Справка comes back in front", wait_for(lambda: desk.active_window() == help_win.id, 3),
                  "active 0x%x" % (desk.active_window() or 0))
    report.verify("Справка still out of the taskbar",
                  "_NET_WM_STATE_SKIP_TASKBAR" in desk.states(help_win), desk.states(help_win))


def double_click_tray():
    icon = wait_for(lambda: desk.tray_icon(pid=game.pid, skip=(MAIN, FORM2, FORM3, ABOUT, HELP)), 5)
    if not icon:
        report.fail("the tray icon is there to double-click", "a docked icon", "none")
        return False
    return xdotool("mousemove", icon[1], icon[2], "click", "--repeat", 2, "--delay", 80, 1)


def on_desktop(win, n):
    return desk.desktop_of(win) == n and desk.viewable(win)


def cases_desktops():
    main = start("desktops", case="a tray restore comes to the desktop the player is on")
    if not main:
        return
    form2 = command(main, FORM2)
    xdotool("windowminimize", main.id)
    report.verify("the main window goes to the tray", wait_for(lambda: desk.wm_state(main) is None
                                                                and not desk.viewable(main), 3))
    desk.switch_desktop(1)
    if double_click_tray():
        report.verify("the main window returns on desktop 1", wait_for(lambda: on_desktop(main, 1), 3),
                      "desktop %s, viewable %s" % (desk.desktop_of(main), desk.viewable(main)))
        if form2:
            report.verify("Основное железо returns with it on desktop 1",
                          wait_for(lambda: on_desktop(form2, 1), 3), "desktop %s" % desk.desktop_of(form2))
        report.verify("the main window is in front", wait_for(lambda: desk.active_window() == main.id, 3))

    report.begin("a double-click brings a shown main window from another desktop")
    desk.switch_desktop(2)
    if double_click_tray():
        report.verify("the main window comes to desktop 2", wait_for(lambda: on_desktop(main, 2), 3),
                      "desktop %s" % desk.desktop_of(main))

    report.begin("commands bring their window from another desktop")
    for title in (FORM2, HELP, ABOUT):
        win = desk.titled(game.pid, title)
        if not win or not desk.viewable(win):
            win = command(main, title)
        if not win:
            continue
        desk.send_to_desktop(win, 3)
        wait_for(lambda: not desk.viewable(win), 3)
        command(main, title)
        report.verify(title + " comes back to desktop 2", wait_for(lambda: on_desktop(win, 2), 3),
                      "desktop %s" % desk.desktop_of(win))


def shrink_screen(width, height):
    """Xvfb keeps its largest size; a smaller mode of its own output shrinks the screen."""
    mode = "%dx%d" % (width, height)
    out = subprocess.run(["xrandr"], capture_output=True, text=True).stdout
    output = next(line.split()[0] for line in out.splitlines() if " connected" in line)
    subprocess.run(["xrandr", "--newmode", mode, "0", str(width), "0", "0", "0", str(height), "0", "0", "0"],
                   capture_output=True)
    subprocess.run(["xrandr", "--addmode", output, mode], capture_output=True)
    subprocess.run(["xrandr", "--output", output, "--mode", mode], capture_output=True)
    return wait_for(lambda: desk.screen_size() == (width, height), 3)


def check_reachable(title, win):
    """Its title bar's close button (the top right 20 px without a frame) on the
    screen; a window wider than the screen keeps its title bar's left end there."""
    sw, sh = desk.screen_size()
    x, y, w, h = settled_frame(win)
    if w > sw:
        return
    _frame, top = desk.frame(win)
    side = top if top > 0 else 20
    report.verify("%s's close button on the %dx%d screen" % (title, sw, sh),
                  x + w - side >= 0 and x + w <= sw and y >= 0 and y + side <= sh,
                  "frame %dx%d at %d,%d" % (w, h, x, y))


def cases_shrink():
    small = (640, 480) if desk.have_wm() else (400, 300)
    report.begin("the screen shrinks to %dx%d while the game runs%s"
                 % (small + ("" if desk.have_wm() else ", no window manager",)))
    main = start("shrink")
    if not main:
        return
    form2 = command(main, FORM2)
    about = command(main, ABOUT)
    placed = (40, 40)
    if about:
        player_moves(about, *placed)
        placed = settled_frame(about)[:2]
    if not report.verify("the screen shrinks", shrink_screen(*small), desk.screen_size()):
        return
    for title, win in ((MAIN, main), (FORM2, form2)):
        if win:
            check_on_screen(title, win)
            check_reachable(title, win)
    if about:
        now = settled_frame(about)
        report.verify("О программе, placed by the player on the small screen, stays", near(placed, now),
                      "placed at %d,%d, now at %d,%d" % (placed[:2] + now[:2]))
    form3 = command(main, FORM3)
    if form3:
        check_on_screen(FORM3, form3)
    if not desk.have_wm():
        report.check("without a window manager no window is given a desktop", [],
                     [desk.title(w) for w in desk.windows_of(game.pid) if desk.prop(w, "_NET_WM_DESKTOP")])
    if desk.have_wm():
        report.begin("a tray restore on the shrunk screen")
        xdotool("windowminimize", main.id)
        wait_for(lambda: not desk.viewable(main), 3)
        if double_click_tray():
            report.verify("the main window is back", wait_for(lambda: desk.viewable(main), 3))
            check_on_screen(MAIN, main)
            check_reachable(MAIN, main)


def set_monitors(*names):
    """Splits the screen into monitors of 1200x1000 side by side, as Qt sees screens."""
    out = subprocess.run(["xrandr"], capture_output=True, text=True).stdout
    output = next(line.split()[0] for line in out.splitlines() if " connected" in line)
    for i, name in enumerate(names):
        subprocess.run(["xrandr", "--setmonitor", name, "1200/300x1000/250+%d+0" % (1200 * i),
                        output if i == 0 else "none"], capture_output=True)


def cases_monitors():
    report.begin("a monitor unplugged under windows the player put there")
    set_monitors("L", "M", "R")
    main = start("monitors")
    if not main:
        return
    check_on_screen(MAIN, main, DESIGNED[MAIN])
    form2 = command(main, FORM2)
    about = command(main, ABOUT)
    if not form2 or not about:
        return
    player_moves(form2, 2500, 200)
    player_moves(about, 2700, 600)
    close_by_wm(about)
    # The pointer on the middle monitor: the windows come there, not to the first.
    xdotool("mousemove", 1800, 500)
    subprocess.run(["xrandr", "--delmonitor", "R"], capture_output=True)
    middle = (1200, 0, 1200, 1000)
    # The window manager may move it first, as long as it is whole on what is left.
    report.verify("Основное железо comes onto the monitors that are left",
                  wait_for(lambda: inside(desk.frame(form2)[0], (0, 0, 2400, 1000)), 3),
                  "frame %s" % (desk.frame(form2)[0],))
    about = command(main, ABOUT)
    if about:
        report.verify("О программе, left on the unplugged monitor, opens on the one under the pointer",
                      wait_for(lambda: inside(desk.frame(about)[0], middle), 3),
                      "frame %s" % (desk.frame(about)[0],))
    check_on_screen(MAIN, main, DESIGNED[MAIN])


def cases_apart():
    """The two hardware windows opened one after the other on a 1920x1080
    screen, at each scale: both readable."""
    global game
    sw, sh = desk.screen_size()
    for factor in (1, 1.25, 1.5, 2):
        main = start("apart-%g" % factor, {"QT_SCALE_FACTOR": str(factor)},
                     case="both hardware windows readable on a %dx%d screen at scale %g" % (sw, sh, factor))
        if not main:
            continue
        if command(main, FORM2) and command(main, FORM3):
            check_apart(factor)
        game.end(report)


def cases_closing_press():
    main = start("closing-press", case="a press held on a hardware window's status line during the fade-out")
    if not main:
        return
    form2 = command(main, FORM2)
    if not form2:
        return
    x, y, _w, _h = desk.client(form2)
    # The status line runs along the bottom of the client area.
    xdotool("mousemove", x + 421, y + 332)
    # The press must reach the program after the request to end, inside the
    # fade-out: with the server held, the program takes up the signal and
    # starts the fade-out while its requests wait, and the press comes next.
    game.proc.send_signal(signal.SIGSTOP)
    since = time.monotonic()
    game.proc.send_signal(signal.SIGTERM)
    desk.d.grab_server()
    desk.d.sync()
    game.proc.send_signal(signal.SIGCONT)
    time.sleep(0.2)
    desk.press(1)
    desk.d.ungrab_server()
    desk.d.sync()
    try:
        rc = game.proc.wait(EXIT_BOUND)
        report.check("exit code after SIGTERM with a held press (%d ms)" % ((time.monotonic() - since) * 1000),
                     0, rc)
        game.check_silent(report)
    except subprocess.TimeoutExpired:
        report.fail("the fade-out ends with the button held", "exit within %.0f s" % EXIT_BOUND,
                    "still running at level %s" % desk.level(main))
        game.kill()
    finally:
        desk.release(1)


# The cases of each group, by the group's name up to its first "-" but for
# the groups of one word.
CASES = {"closing-press": cases_closing_press, "monitors": cases_monitors, "apart": cases_apart, "scale": cases_scale, "hints": cases_hints,
         "help": cases_help, "desktops": cases_desktops, "shrink": cases_shrink}

try:
    CASES.get(group, CASES.get(group.split("-")[0]))()
    if game and game.running():
        game.end(report)
finally:
    if game and game.running():
        report.fail("nothing left running", "the program ended", "still running")
        game.kill()
    shutil.rmtree(tmp, ignore_errors=True)
sys.exit(report.finish())
