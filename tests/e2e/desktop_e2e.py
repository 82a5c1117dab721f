#!/usr/bin/python3
"""Plays the game end to end on a real X desktop with a window manager, a
compositing manager and a tray host: drives the program with xdotool and
reads back what the X server and the screen show.

    desktop_e2e.py --list
    desktop_e2e.py CASE PROGRAM

--list names the cases, one a line. CASE is "session" (one whole game session, from start to Выход in the tray
menu) or one row of CLOSE_PATHS (a start ended another way). Each case
starts its own private desktop. Screenshots (and one per failure) go to
$TEST_ARTIFACTS, default ./e2e-artifacts."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_support import (ABOUT, FORM2, FORM3, HELP, MAIN, Desktop, Game, PrivateDesktop,  # noqa: E402
                             Report, near, row_and_program, wait_for, xdotool)
from desktop_support.record import Recorder  # noqa: E402

FRAME_TOLERANCE = 2  # pixels the window manager may place a window off
CLIENT_H = 377       # the main window's client area, under its menu bar
MAIN_W = 232         # the main window's client width
EXIT_WITHIN = 15     # seconds Выход or a close may take, fade-out included
PARK = (10, 1000)    # a pointer position over nothing but the desktop

# Client points of the main window: bare background, then the score label,
# the text lines and the reset button, where a drag must move nothing.
DRAGS = [
    # what, button, client point, travel, moves
    ("a left-button drag on the background moves the window by the pointer's travel", 1, (20, 10), (40, 25), True),
    ("a right-button drag on the background moves it back by the pointer's travel", 3, (20, 10), (-40, -25), True),
    ("a later left-button drag moves it by the pointer's travel", 1, (200, 275), (-17, 31), True),
    ("a drag started on the score label moves nothing", 1, (114, 78), (30, 20), False),
    ("a drag started on the text lines moves nothing", 1, (66, 158), (30, 20), False),
    ("a drag started on the reset button moves nothing", 1, (116, 220), (30, 20), False),
]
# Client points of bare main-window background over the basic hardware
# window, and one over nothing but the desktop.
OVER_FORM2 = [(3, 175), (3, 260), (229, 282), (24, 356), (205, 356), (120, 283), (229, 370)]
OVER_DESKTOP = (3, 40)
HELP_BUTTON = (48 + 64, 344 + 12)
TRACK_BAR = (16 + 100, 304 + 12)
MENU_PROFESSIONS, MENU_ABOUT = 50, 160  # x offsets of menu bar titles

# Hardware windows at their stored outer positions.
STORED = {MAIN: (488, 150), FORM2: (241, 337), FORM3: (273, 567), HELP: (244, 376)}


class Play:
    """What every case does with the one game it runs."""

    def __init__(self, program, report, desk, recorder, tmp):
        self.program, self.report, self.desk, self.rec, self.tmp = program, report, desk, recorder, tmp
        self.game = None
        self.main = None
        self.icon = None  # (window, x, y) of the docked tray icon

    # --- The program ----------------------------------------------------------
    def start(self, label):
        self.game = Game(self.program, self.tmp, label)
        self.main = None
        return self.game

    def window(self, title, timeout=5):
        return wait_for(lambda: self.desk.titled(self.game.pid, title), timeout)

    def count_titled(self, title):
        return len(self.desk.titled_all(self.game.pid, title))

    def caught_main(self):
        """The program's first window as wide as the main window, however early."""
        def found():
            for w in self.desk.windows_of(self.game.pid):
                try:
                    if w.get_geometry().width == MAIN_W:
                        return w
                except Exception:
                    pass
            return None
        return wait_for(found, 10)

    def shown_again_until_exit(self, win, timeout):
        """Waits for the program to end; says whether win was viewable meanwhile."""
        came_back = False
        deadline = time.monotonic() + timeout
        while self.game.running() and time.monotonic() < deadline:
            came_back = came_back or self.desk.viewable(win)
            time.sleep(0.02)
        return came_back

    def check_exit(self, what, timeout=EXIT_WITHIN):
        """The program ends within timeout with code 0; returns whether it ended."""
        rc = self.game.wait(timeout)
        if rc is None:
            self.report.fail(what + " ends the program", "exit within %d s" % timeout, "still running")
            return False
        self.report.check("the program exits with code 0 after " + what, 0, rc)
        return True

    # --- Geometry -------------------------------------------------------------
    def outer(self, win):
        try:
            (x, y, w, h), _ = self.desk.frame(win)
        except Exception:
            return None
        return x, y, w, h

    def outer_pos(self, win):
        o = self.outer(win)
        return None if o is None else (o[0], o[1])

    def check_outer_pos(self, what, win, x, y):
        pos = self.outer_pos(win)
        if pos and near(pos[0], x, FRAME_TOLERANCE) and near(pos[1], y, FRAME_TOLERANCE):
            self.report.log("ok: %s at %d,%d" % (what, *pos))
        else:
            self.report.fail(what, "outer frame at %d,%d (±%d)" % (x, y, FRAME_TOLERANCE), pos)

    def main_client(self):
        """(mx, my, cy, mb, cw, ch): client point 0,0 under the menu bar, the
        window's top, the menu bar height, the client size."""
        cx, cy, cw, ch = self.desk.client(self.main)
        mb = ch - CLIENT_H
        return cx, cy + mb, cy, mb, cw, ch

    def at_client(self, point):
        mx, my = self.main_client()[:2]
        return mx + point[0], my + point[1]

    # --- Input ------------------------------------------------------------------
    def click_client(self, point, button=1):
        x, y = self.at_client(point)
        xdotool("mousemove", x, y, "click", button)

    def drag(self, button, x, y, dx, dy, steps=8):
        xdotool("mousemove", x, y, "mousedown", button)
        for i in range(1, steps + 1):
            xdotool("mousemove", x + dx * i // steps, y + dy * i // steps)
            time.sleep(0.02)  # pointer motion paced as a hand would
        xdotool("mouseup", button)

    def keys(self, *names):
        xdotool("key", "--delay", 40, *names)

    def popups(self):
        return self.desk.popups(self.game.pid, besides=[self.icon[0]] if self.icon else [])

    def popup_open(self):
        return wait_for(lambda: self.popups(), 3)

    def no_popup(self):
        return wait_for(lambda: not self.popups(), 3)

    def open_main_menu(self, x):
        self.desk.front(self.main)
        _, _, cy, mb, _, _ = self.main_client()
        mx = self.main_client()[0]
        xdotool("mousemove", mx + x, cy + mb // 2, "click", 1)
        return self.popup_open()

    def profession_command(self, number, kind):
        """Профессия menu: profession 1..5, basic or additional hardware."""
        if not self.open_main_menu(MENU_PROFESSIONS):
            return False
        self.keys(*(["Down"] * number), "Right", *(["Down"] if kind == "additional" else []), "Return")
        return True

    def focus_track_bar(self):
        self.desk.front(self.main)
        self.click_client(TRACK_BAR)

    def find_tray_icon(self, timeout=5):
        self.icon = wait_for(lambda: self.desk.tray_icon(), timeout)
        return self.icon

    def tray_menu(self):
        xdotool("mousemove", self.icon[1], self.icon[2], "click", 3)
        return self.popup_open()

    def tray_exit(self):
        if self.icon and self.tray_menu():
            self.keys("Down", "Down", "Return")

    # --- Translucency -------------------------------------------------------------
    def levels(self, wins):
        return [self.desk.level(w) for w in wins]

    def check_levels(self, what, level, wins):
        wait_for(lambda: self.levels(wins) == [level] * len(wins), 3)
        self.report.check(what, [level] * len(wins), self.levels(wins))

    def level_leaves(self, win, level):
        wait_for(lambda: self.desk.level(win) != level, 3)
        return self.desk.level(win)


# ==============================================================================
def fade_in(p, report):
    """The main window fades in from low to 240 by steps of 5, without input."""
    mark = p.rec.mark()
    xdotool("mousemove", *PARK)  # the fade-in must come without input
    p.start("run1")
    main = p.caught_main()
    if not main:
        report.fail("main window appears", "a new window %d pixels wide" % MAIN_W, "none within 10 s")
        return False
    p.main = main
    report.log("main window 0x%x created" % main.id)
    titled = p.window(MAIN, 3)
    report.check("the window created is the main window", main.id, titled.id if titled else None)

    def fade():
        return [(ms, lvl) for ms, w, what, lvl in p.rec.events()[mark:] if w == main.id and what == "level"]
    faded = wait_for(lambda: any(lvl == 240 for _, lvl in fade()), 3)
    seen = fade()
    if not faded:
        # Qt sends queued requests when it next reads X events; a program that
        # does not flush after a timer tick stalls here until some input comes.
        report.fail("the fade-in reaches 240 without any input", "level 240 (0xF0F0F0F0) within 3 s",
                    "stuck at %s" % (seen[-1][1] if seen else p.desk.level(main)))
    first = seen[0][1] if seen else 0
    report.check("the fade-in starts low (first level seen at most 160)", "yes",
                 "yes" if isinstance(first, int) and first <= 160 else "no: %s" % first)
    if faded:
        report.log("ok: the fade-in reaches 240 without any input")
        upto = next(i for i, (_, lvl) in enumerate(seen) if lvl == 240)
        rising = [lvl for _, lvl in seen[:upto + 1]]
        steps_ok, prev = "yes", -1
        for v in rising:
            if not (isinstance(v, int) and v % 5 == 0 and v >= prev):
                steps_ok = "no: %s after %s" % (v, prev)
            prev = v if isinstance(v, int) else prev
        report.check("the fade-in rises in steps of 5 without going back", "yes", steps_ok)
        distinct = len(set(rising))
        report.check("the fade-in shows intermediate levels (at least 3 distinct)", "yes",
                     "yes" if distinct >= 3 else "no: %d values" % len(rising))
        # From the first level seen, the remaining 5 ms ticks take about
        # 1 ms per level; half that leaves room for a loaded machine.
        took = seen[upto][0] - seen[0][0]
        least = (240 - first) // 2
        report.check("the fade-in takes about 5 ms per step (at least %d ms, at most 3 s)" % least, "yes",
                     "yes" if least <= took <= 3000 else "no: %d ms" % took)
    else:
        # Input makes the program send what it queued; the run needs the window up.
        cx, cy = p.desk.client(main)[:2]
        xdotool("mousemove", cx + 100, cy + 100, "mousemove", cx + 110, cy + 110, "mousemove", *PARK)
        if not wait_for(lambda: p.desk.level(main) == 240, 3):
            report.fail("the fade-in ends at 240", 240, p.desk.level(main))
    return True


def main_window(p, report):
    desk, main = p.desk, p.main
    report.check("main window title", MAIN, desk.title(main))
    report.check("main window class", "vornal", (desk.wm_class(main) or ("", ""))[1])
    p.check_outer_pos("main window at its stored position", main, *STORED[MAIN])
    _, _, _, mb, cw, ch = p.main_client()
    report.check("main window client width", MAIN_W, cw)
    report.check("an in-window menu bar lies above the %d pixel high client area" % CLIENT_H, "yes",
                 "yes" if 12 <= mb <= 40 else "no: client height %d" % ch)
    report.check("the main window is in the window list", True, bool(wait_for(lambda: desk.in_client_list(main), 3)))
    actions = desk.allowed_actions(main)
    seen = " ".join(["minimise"] * ("_NET_WM_ACTION_MINIMIZE" in actions) + ["close"] * ("_NET_WM_ACTION_CLOSE" in actions)
                    + sorted(a for a in actions if a.startswith(("_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_RESIZE"))))
    report.check("the window manager may minimise and close the main window, not maximise or resize it",
                 "minimise close", seen)


def dragging(p, report):
    for what, button, point, (dx, dy), moves in DRAGS:
        x0, y0 = p.outer_pos(p.main)
        x, y = p.at_client(point)
        p.drag(button, x, y, dx, dy)
        want = (x0 + dx, y0 + dy) if moves else (x0, y0)
        if moves:
            wait_for(lambda: p.outer_pos(p.main) == want, 3)
        else:
            time.sleep(0.3)  # nothing should happen; give it the chance to go wrong
        report.check(what, want, p.outer_pos(p.main))
    # Back to the stored place, so the windows overlap as designed.
    ox, oy = p.outer_pos(p.main)
    x, y = p.at_client((20, 10))
    p.drag(1, x, y, STORED[MAIN][0] - ox, STORED[MAIN][1] - oy)
    wait_for(lambda: p.outer_pos(p.main) == STORED[MAIN], 3)


def tray_icon(p, report):
    if p.find_tray_icon():
        icon, ix, iy = p.icon
        report.log("ok: tray icon 0x%x docked in the tray host at %d,%d" % (icon.id, ix, iy))
        report.check("the docked icon belongs to the program", p.game.pid, p.desk.pid_of(icon))
    else:
        report.fail("tray icon docked in the tray host", "a vornal window inside trayer", "none")
        return
    xdotool("mousemove", ix - 3, iy, "mousemove", ix, iy)
    report.check("resting on the tray icon shows a tooltip", True,
                 bool(wait_for(lambda: p.desk.tooltips(p.game.pid), 5)))
    p.tray_menu()
    report.check("right click on the tray icon opens one menu", 1, len(p.popups()))
    xdotool("key", "Escape")
    report.check("Escape closes the tray menu", True, bool(p.no_popup()))
    xdotool("mousemove", *PARK)


def hardware_and_track_bar(p, report):
    """Returns the basic hardware window and the level Page Up gave, or None."""
    desk, main = p.desk, p.main
    p.profession_command(1, "basic")
    form2 = p.window(FORM2)
    if not form2:
        report.fail("Писатель > Обычное железо shows the basic hardware window", FORM2, "no such window")
        return None
    wait_for(lambda: desk.viewable(form2), 3)
    report.check("the basic hardware window is shown", "IsViewable", desk.map_state(form2))
    p.check_outer_pos("the basic hardware window at its stored position", form2, *STORED[FORM2])
    p.check_levels("the basic hardware window shows at level 240", 240, [form2])

    p.focus_track_bar()
    xdotool("key", "End")
    p.check_levels("End: main and basic hardware windows opaque", 255, [main, form2])
    xdotool("key", "Home")
    p.check_levels("Home: main and basic hardware windows at level 0", 0, [main, form2])

    points = [p.at_client(pt) for pt in OVER_FORM2]
    desk_point = p.at_client(OVER_DESKTOP)
    (bare,) = desk.pixels([PARK])
    at_desk = wait_for(lambda: set(desk.pixels(points + [desk_point])) == {bare}, 3)
    report.check("at level 0 the windows are fully transparent (the desktop shows through)", "yes",
                 "yes" if at_desk else "no: %s over desktop %s" % (desk.pixels([desk_point]), bare))

    xdotool("key", "End")
    p.check_levels("End again: both opaque", 255, [main, form2])
    above = desk.stable_pixels(points)
    desk.front(form2)
    below = desk.stable_pixels(points)
    p.report.screenshot("opaque-hardware-window-in-front.png")
    p.focus_track_bar()
    xdotool("key", "Home", *["Page_Up"] * 8)
    level = p.level_leaves(main, 0)
    good = isinstance(level, int) and 0 < level < 255
    report.check("Page Up from 0 gives a level between 0 and 255", "yes", "yes" if good else "no: %s" % level)
    if not good:
        level = 128
    p.check_levels("Page Up: the basic hardware window follows", level, [form2])

    # The compositor blends each window over what lies under it:
    # main over (hardware window over desktop).
    def blend(top, mid, bot):
        under = (level * mid + (255 - level) * bot + 127) // 255
        return (level * top + (255 - level) * under + 127) // 255
    expected = [tuple(blend(a[c], b[c], bare[c]) for c in range(3)) for a, b in zip(above, below)]

    def blended():
        return all(near(s, e, 6) for seen, want in zip(desk.pixels(points), expected) for s, e in zip(seen, want))
    if wait_for(blended, 3):
        report.log("ok: the main window is blended with the hardware window and the desktop behind it")
    else:
        report.fail("the main window is blended with the windows behind it at level %d" % level, expected,
                    desk.pixels(points))
    seen = desk.pixels(points)
    visible = any(not near(s, o, 15) for px, op in zip(seen, above) for s, o in zip(px, op))
    report.check("the blend differs visibly from the opaque main window", True, visible)
    p.report.screenshot("translucent.png")
    return form2, level


def other_windows(p, report, form2, level):
    """The other windows take the level, hidden or shown; returns the shown ones."""
    desk, main = p.desk, p.main
    p.profession_command(5, "additional")
    form3 = p.window(FORM3)
    if form3:
        wait_for(lambda: desk.viewable(form3), 3)
    report.check("Программист > Дополнительное железо shows the additional hardware window", "IsViewable",
                 form3 and desk.map_state(form3))

    desk.front(main)
    p.click_client(HELP_BUTTON)
    form5 = p.window(HELP)
    if form5:
        wait_for(lambda: desk.viewable(form5), 3)
    report.check("the Справка button shows the Help window", "IsViewable", form5 and desk.map_state(form5))

    about = None
    if p.icon:
        if p.tray_menu():
            p.keys("Down", "Return")
        about = p.window(ABOUT)
    if about:
        wait_for(lambda: desk.viewable(about), 3)
    report.check("О программе in the tray menu shows the About window", "IsViewable", about and desk.map_state(about))
    if about:
        desk.front(main)
        _, _, cy, mb, _, _ = p.main_client()
        xdotool("mousemove", p.main_client()[0] + MENU_ABOUT, cy + mb // 2, "click", 1)
        active = wait_for(lambda: desk.active_window() == about.id, 3)
        report.check("О программе in the menu bar brings the same About window to the front", (True, 1),
                     (bool(active), p.count_titled(ABOUT)))

    if not (form3 and form5 and about):
        return [w for w in (main, form2, form3, about, form5) if w]
    p.check_levels("windows hidden during the track bar move show at its level", level, [form3, form5, about])
    p.check_outer_pos("the additional hardware window at its stored position", form3, *STORED[FORM3])
    p.check_outer_pos("the Help window at its stored position", form5, *STORED[HELP])
    # Centred by the frame the window manager draws, not by the client area.
    ox, oy, ow, oh = p.outer(about)
    sw, sh = desk.screen_size()
    if near(2 * ox + ow, sw, 6) and near(2 * oy + oh, sh, 6):
        report.log("ok: the About window's frame is centred on the screen at its first show")
    else:
        report.fail("the About window's frame is centred on the screen at its first show",
                    "centre %d,%d (±3)" % (sw // 2, sh // 2),
                    "centre %d,%d, frame %dx%d+%d+%d" % (ox + ow // 2, oy + oh // 2, ow, oh, ox, oy))

    every = [main, form2, form3, about, form5]
    p.focus_track_bar()
    xdotool("key", "End")
    p.check_levels("End: all five windows opaque", 255, every)
    xdotool("key", "Left")
    p.check_levels("Left: all five windows at 254", 254, every)
    xdotool("key", "Page_Down")
    p.check_levels("Page Down: all five windows at the main window's level", p.level_leaves(main, 254), every)

    # A window hidden again keeps following the track bar.
    desk.front(form5)
    xdotool("key", "alt+F4")
    report.check("the Help window hides when closed", True, bool(wait_for(lambda: not desk.viewable(form5), 3)))
    p.focus_track_bar()
    xdotool("key", "Home", "Right", "Right", "Right")
    p.check_levels("Home, Right ×3: the shown windows at 3", 3, [main, form2, form3, about])
    desk.front(main)
    p.click_client(HELP_BUTTON)
    p.window(HELP, 3)
    desk.front(main)
    p.click_client(HELP_BUTTON)
    # Closing destroyed the native window; the shown one is new.
    form5 = wait_for(lambda: (lambda w: w if w and desk.viewable(w) else None)(desk.titled(p.game.pid, HELP)), 3)
    report.check("Справка pressed twice gives one Help window", 1, p.count_titled(HELP))
    if not form5:
        report.fail("the Help window is shown again", "IsViewable", "none")
        return [main, form2, form3, about]
    every = [main, form2, form3, about, form5]
    p.check_levels("the Help window shown again is at the level set while it was hidden", 3, [form5])
    p.focus_track_bar()
    xdotool("key", "End")
    p.check_levels("End: all five opaque again", 255, every)
    return every


def to_tray_and_back(p, report, shown):
    desk, main = p.desk, p.main
    before_tray = p.outer_pos(main)
    xdotool("windowminimize", main.id)
    if wait_for(lambda: not any(desk.viewable(w) for w in shown), 5):
        report.log("ok: minimising hides the main window and the shown secondary windows")
    else:
        report.fail("minimising hides the main window and the shown secondary windows",
                    ["IsUnMapped"] * len(shown), [desk.map_state(w) for w in shown])
    # The window manager drops a withdrawn window from its list on its own time.
    listed = not wait_for(lambda: not desk.in_client_list(main), 5)
    report.check("no taskbar entry is left for the main window", False, listed)
    report.check("the tray icon stays", True, desk.tray_icon() is not None)
    report.check("the program keeps running in the tray", True, p.game.running())
    if not p.icon:
        return
    _, ix, iy = p.icon
    xdotool("mousemove", ix, iy, "click", 1)
    time.sleep(0.6)  # longer than a double-click, so the next clicks stand alone
    report.check("a single click on the tray icon does nothing", "IsUnMapped", desk.map_state(main))
    xdotool("mousemove", ix, iy, "click", "--repeat", 2, "--delay", 80, 1)
    if wait_for(lambda: all(desk.viewable(w) for w in shown), 5):
        report.log("ok: a double-click on the tray icon brings every window back")
    else:
        report.fail("a double-click on the tray icon brings every window back",
                    ["IsViewable"] * len(shown), [desk.map_state(w) for w in shown])
    report.check("the main window is back in the window list", True,
                 bool(wait_for(lambda: desk.in_client_list(main), 3)))
    report.check("the main window returns where it was", before_tray, p.outer_pos(main))


def exit_from_tray_menu(p, report):
    main = p.main
    p.check_levels("before Exit the main window is opaque", 255, [main])
    mark = p.rec.mark()
    asked = time.monotonic()
    p.tray_exit()
    if p.check_exit("Выход in the tray menu"):
        report.log("the program ended %d ms after Выход" % ((time.monotonic() - asked) * 1000))
    wait_for(lambda: p.rec.destroyed(main.id, mark), 5)
    levels = p.rec.levels(main.id, mark)
    # 255 to 240, then 239 down to 0: one change each, however fast they come.
    report.check("the fade-out sets the levels 240, 239, ... 0 once each", 241, len(levels))
    steps_ok, prev = "yes", 240
    for v in levels:
        if not (isinstance(v, int) and v <= prev):
            steps_ok = "no: %s after %s" % (v, prev)
        prev = v if isinstance(v, int) else prev
    report.check("the fade-out only goes down from 240", "yes", steps_ok)
    report.check("the fade-out is 240, 239, ... 0", list(range(240, -1, -1)), levels)
    report.check("the tray icon is removed", True, bool(wait_for(lambda: p.desk.tray_icon() is None, 5)))


def session(p, report):
    report.begin("one game session, from start to Exit")
    if not fade_in(p, report):
        return
    main_window(p, report)
    dragging(p, report)
    tray_icon(p, report)
    found = hardware_and_track_bar(p, report)
    if not found:
        return
    shown = other_windows(p, report, *found)
    to_tray_and_back(p, report, shown)
    exit_from_tray_menu(p, report)
    p.game.check_silent(report)


# --- Other ways out of a start ----------------------------------------------------
def minimised_to_tray(p, report):
    """Sends the main window to the tray; False when that cannot be done."""
    if not p.find_tray_icon():
        report.fail("a start: main window and tray icon", "both", "icon none")
        return False
    xdotool("windowminimize", p.main.id)
    wait_for(lambda: not p.desk.viewable(p.main), 5)
    report.check("the main window is in the tray", "IsUnMapped", p.desk.map_state(p.main))
    return True


def focused(p, report):
    # Active for the window manager, and the keys really going to it: a key
    # sent before the X server switched the focus would miss the window.
    if not p.desk.front(p.main) or not wait_for(lambda: p.desk.has_input_focus(p.main), 3):
        report.fail("a start: the main window gets the focus", "an active window titled " + MAIN, p.main.id)
        return False
    return True


CLOSE_PATHS = {
    # case: (what, main window caught, prepare, close, never shown again on the way out)
    "exit_from_tray": ("Выход from the tray", False, minimised_to_tray, lambda p: p.tray_exit(), True),
    "wm_close_at_start": ("the window manager closing the main window right after start", True, focused,
                          lambda p: xdotool("key", "alt+F4"), False),
}


def close_path(p, report, case):
    what, catch, prepare, close, stays_hidden = CLOSE_PATHS[case]
    report.begin(what)
    mark = p.rec.mark()
    p.start(case)
    p.main = p.caught_main() if catch else p.window(MAIN, 10)
    if not p.main or not wait_for(lambda: p.desk.viewable(p.main), 5):
        report.fail("a start: the main window is shown", MAIN, "none")
        return
    if not prepare(p, report):
        return
    # A window manager that rebinds its keys as the close keys come misses them.
    report.check("no keyboard mapping change while the close is sent", 0, p.desk.mapping_changes(lambda: close(p)))
    if stays_hidden:
        came_back = p.shown_again_until_exit(p.main, EXIT_WITHIN)
        report.check("the main window is not shown again on the way out", False, came_back)
    p.check_exit(what)
    report.log("levels seen: %s" % " ".join(map(str, p.rec.levels(p.main.id, mark))))
    p.game.stop()
    p.game.check_silent(report)


def main():
    case, program = row_and_program(["session", *CLOSE_PATHS])
    os.environ["LC_ALL"] = "C.UTF-8"
    report = Report(os.environ.get("TEST_ARTIFACTS", os.path.join(os.getcwd(), "e2e-artifacts")))
    tmp = tempfile.mkdtemp(prefix="vornal-e2e.")
    play = None
    try:
        with PrivateDesktop(wm=True, compositor=True, tray=True), Recorder() as recorder:
            play = Play(program, report, Desktop(), recorder, tmp)
            try:
                if case == "session":
                    session(play, report)
                else:
                    close_path(play, report, case)
            finally:
                if play.game:
                    play.game.stop()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    rc = report.finish()
    if rc:
        print("screenshots in " + report.artifacts)
    return rc


if __name__ == "__main__":
    sys.exit(main())
