#!/usr/bin/python3
"""The game under the window managers and panels Debian desktops ship,
checked from outside, one row per desktop:

- front: every window comes to the front of every other, by its own
  command, by a click on the main window's title bar and by a pager's
  activation (`wmctrl -a`); a repeated command raises its window again;
- taskbar: the four secondary windows stay out of the taskbar and pager
  across their shows, so the program keeps one taskbar button;
- minimised: a show command brings back a window the window manager
  minimised;
- tray: two round trips to the tray (or, without a tray host, to the
  taskbar) bring back every shown window in the Normal state, where it was,
  in its stacking order, the main window in front and translucent;
- captions: the buttons and functions each window asks for, as the window
  manager reads them (_MOTIF_WM_HINTS, _NET_WM_WINDOW_TYPE) and as it
  offers them (_NET_WM_ALLOWED_ACTIONS): the main window minimise and
  close, neither maximise nor fullscreen; the two hardware windows and
  About close only; Help minimise, maximise and close. What a window
  manager offers whatever a program asks is listed with its row (IGNORES)
  and logged;
- close: the fade-out ends transparent, never with the window shown opaque,
  and the window manager withdraws the main window before it is destroyed;
  its levels, as the program sends them (X RECORD), are 240, 239, ... 0
  once each and in order, nothing after the 0, over at least 200 ms so
  that the player sees it; the same for a second game closed during its
  fade-in.

    wm_matrix.py --list | ROW PROGRAM

The stacking comes from the X server's tree of frames, since fluxbox and
icewm do not keep _NET_CLIENT_LIST_STACKING current."""

import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_support import (ABOUT, FORM2, FORM3, HELP, MAIN, Desktop, Game, PrivateDesktop, Report,  # noqa: E402
                             row_and_program, wait_for, xdotool)
from desktop_support.record import Recorder, fadeout_ms, paced_fadeout_problem  # noqa: E402

# tiled: the window manager tiles its ordinary windows, which then never
# overlap one another, and floats the rest above them; it minimises nothing.
# utility: it takes the tool windows as utility windows (metacity maps such
# a window under the ordinary ones, so the program leaves them ordinary there).
ROWS = {
    "openbox": dict(wm="openbox", compositor="xcompmgr", tray="tint2"),
    "xfwm4": dict(wm="xfwm4", tray="xfce4-panel"),
    "metacity": dict(wm="metacity", tray="tint2", utility=False),
    "kwin_x11": dict(wm="kwin_x11", tray="tint2"),
    "icewm": dict(wm="icewm"),
    "fluxbox": dict(wm="fluxbox"),
    "i3": dict(wm="i3", tiled=True),
}
# What each window manager offers, or withholds, whatever the window asks:
# {window or "*": (offered although not asked for, withheld although asked for)}.
# openbox offers fullscreen to every ordinary window and minimise to every
# window; xfwm4 and icewm fullscreen to every window; xfwm4 and metacity
# withhold minimise from a window that skips the taskbar (Help).
IGNORES = {
    "openbox": {MAIN: ({"FULLSCREEN"}, set()), FORM2: ({"MINIMIZE"}, set()), FORM3: ({"MINIMIZE"}, set()),
                ABOUT: ({"MINIMIZE"}, set())},
    "xfwm4": {"*": ({"FULLSCREEN"}, set()), HELP: ({"FULLSCREEN"}, {"MINIMIZE"})},
    "metacity": {HELP: (set(), {"MINIMIZE"})},
    "icewm": {"*": ({"FULLSCREEN"}, set())},
}
TOOL_WINDOWS = (FORM2, FORM3, ABOUT)
# The Motif hints (flags: functions and decorations; functions; decorations)
# and the actions each window asks for; every other one of RESIZE, MINIMIZE,
# MAXIMIZE_HORZ, MAXIMIZE_VERT and FULLSCREEN it must not be offered.
MOTIF_RESIZE, MOTIF_MOVE, MOTIF_MINIMIZE, MOTIF_MAXIMIZE, MOTIF_CLOSE = 0x2, 0x4, 0x8, 0x10, 0x20
DECOR_BORDER, DECOR_HANDLES, DECOR_TITLE, DECOR_MENU, DECOR_MINIMIZE, DECOR_MAXIMIZE = 0x2, 0x4, 0x8, 0x10, 0x20, 0x40
CAPTIONS = {
    MAIN: ((3, MOTIF_MOVE | MOTIF_MINIMIZE | MOTIF_CLOSE, DECOR_BORDER | DECOR_TITLE | DECOR_MENU | DECOR_MINIMIZE),
           {"MINIMIZE", "CLOSE"}),
    HELP: ((3, MOTIF_RESIZE | MOTIF_MOVE | MOTIF_MINIMIZE | MOTIF_MAXIMIZE | MOTIF_CLOSE,
            DECOR_BORDER | DECOR_HANDLES | DECOR_TITLE | DECOR_MENU | DECOR_MINIMIZE | DECOR_MAXIMIZE),
           {"RESIZE", "MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "FULLSCREEN", "CLOSE"}),
}
for _tool in TOOL_WINDOWS:
    CAPTIONS[_tool] = ((3, MOTIF_MOVE | MOTIF_CLOSE, DECOR_BORDER | DECOR_TITLE | DECOR_MENU), {"CLOSE"})
JUDGED_ACTIONS = {"RESIZE", "MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT", "FULLSCREEN", "CLOSE"}
SECONDARY = (HELP, FORM2, FORM3, ABOUT)
COMMANDS = {FORM2: ("Down", "Right", "Return"), FORM3: ("Down", "Right", "Down", "Return"),
            ABOUT: ("Right", "Return")}
CLIENT_H = 377  # the main window's client area, under its menu bar
FADED_IN = 240
# The fade-out's 240 steps from 239 to 0 at a millisecond each take about
# 240 ms; a loaded machine makes them later, never sooner.
FADE_OUT_AT_LEAST_MS = 200

row, program = row_and_program(ROWS)
setup = dict(ROWS[row])
tiled = setup.pop("tiled", False)
utility = setup.pop("utility", True)
artifacts = os.environ.get("TEST_ARTIFACTS")
report = Report(artifacts)
tmp = tempfile.mkdtemp(prefix="vornal-wm.")


class Run:
    def __init__(self, desk, game, main, rec):
        self.desk, self.game, self.main, self.rec = desk, game, main, rec
        self.windows = {MAIN: main}

    def shown(self, title, timeout=10):
        desk = self.desk
        return wait_for(lambda: next((w for w in [desk.titled(self.game.pid, title)] if w and desk.viewable(w)),
                                     None), timeout)

    def focus_main(self):
        xdotool("windowactivate", "--sync", self.main.id)
        wait_for(lambda: self.desk.has_input_focus(self.main), 3)

    def command(self, title):
        """Shows a window by its own command: the menu bar, or the button "Справка"."""
        self.focus_main()
        if title == HELP:
            # Where the window manager has put the window by now: a busy one
            # (kwin_x11 on a loaded machine) may still be placing it.
            settled(self.desk, self.main)
            x, y, _w, h = self.desk.client(self.main)
            xdotool("mousemove", x + 112, y + h - (CLIENT_H - 356), "click", 1)
        else:
            xdotool("key", "--delay", 60, "alt", *COMMANDS[title])
        win = self.shown(title)
        # The program takes the front back once for a command from a menu,
        # a moment later, unless a key or button came first.
        time.sleep(0.3)
        if win:
            self.windows[title] = win
        else:
            report.fail(title + " shows on its command", "a shown window", "none")
        return win

    def others(self, win):
        return [w for w in self.windows.values() if w.id != win.id and self.desk.viewable(w)]

    def in_front(self, title, how):
        """The window active and its frame above those of the other shown windows."""
        desk, win = self.desk, self.windows[title]
        active = wait_for(lambda: desk.active_window() == win.id, 3)
        report.verify("%s is active after %s" % (title, how), active,
                      "active: %s" % desk.title(desk.window(desk.active_window() or desk.root.id)))
        if tiled and title == HELP:
            return  # tiled: nothing of ours overlaps it but what floats
        others = [w for w in self.others(win) if not (tiled and desk.title(w) == HELP)]

        def on_top():
            order = desk.stacking(others + [win])
            return order[-1].id == win.id
        report.verify("%s in front of the others after %s" % (title, how), wait_for(on_top, 3),
                      "bottom to top: %s" % [desk.title(w) for w in desk.stacking(others + [win])])

    def frames(self):
        return {t: self.desk.frame(w)[0][:2] for t, w in self.windows.items() if self.desk.viewable(w)}

    def order(self):
        return [self.desk.title(w) for w in self.desk.stacking([w for t, w in self.windows.items()
                                                               if t != MAIN and self.desk.viewable(w)])]


def settled(desk, win):
    last = None
    for _ in range(30):
        now = desk.frame(win)[0]
        if now == last:
            return now
        last = now
        time.sleep(0.1)
    return last


def case_front(run):
    report.begin("every window comes to the front of every other")
    for title in SECONDARY:
        if run.command(title):
            run.in_front(title, "its command")
    if artifacts:
        report.screenshot("all-windows.png")
    desk, main = run.desk, run.main
    frame, top = desk.frame(main)
    if top > 0 and not tiled:
        # Its title bar, away from the buttons at either end.
        xdotool("mousemove", frame[0] + frame[2] // 2, frame[1] + top // 2, "click", 1)
        run.in_front(MAIN, "a click on its title bar")
    for title in (FORM2, FORM3, FORM2, ABOUT):
        if title in run.windows and run.command(title):
            run.in_front(title, "its command again")
    desk.activate(main)
    run.in_front(MAIN, "a pager's activation")
    if HELP in run.windows and run.command(HELP):
        run.in_front(HELP, "its button")


def case_captions(run):
    report.begin("each window's caption buttons and functions as designed")
    desk = run.desk
    ignores = IGNORES.get(row, {})
    for title, (motif, asked) in CAPTIONS.items():
        win = run.windows.get(title)
        if not win:
            continue
        hints = desk.prop(win, "_MOTIF_WM_HINTS")
        report.check("%s: Motif hints (flags, functions, decorations)" % title, motif,
                     tuple(int(v) for v in hints[:3]) if hints is not None else None)
        types = [desk.atom_name(a) for a in (desk.prop(win, "_NET_WM_WINDOW_TYPE") or [])]
        first = "_NET_WM_WINDOW_TYPE_UTILITY" if title in TOOL_WINDOWS and utility else "_NET_WM_WINDOW_TYPE_NORMAL"
        report.check("%s: window type" % title, first, types[0] if types else None)
        offered = {a.replace("_NET_WM_ACTION_", "") for a in desk.allowed_actions(win)}
        if not offered:
            report.log("%s: the window manager lists no allowed actions" % title)
            continue
        extra, withheld = ignores.get(title, ignores.get("*", (set(), set())))
        seen = offered & JUDGED_ACTIONS
        extra = (seen & extra) - asked
        if extra or (asked & withheld) - seen:
            report.log("%s: %s offers %s and withholds %s whatever the hints say" % (
                title, row, sorted(extra), sorted((asked & withheld) - seen)))
        report.check("%s: allowed actions" % title, sorted((asked - withheld) | extra), sorted(seen))


def case_taskbar(run):
    report.begin("one taskbar button: the secondary windows out of the taskbar and pager")
    desk = run.desk
    for title in SECONDARY:
        win = run.windows.get(title)
        if not win:
            continue
        states = desk.states(win)
        report.verify(title + " out of the taskbar and pager",
                      {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"} <= states, sorted(states))
    # Shown again after its close button: the window manager starts afresh.
    about = run.windows.get(ABOUT)
    if about:
        desk._message(about, "_NET_CLOSE_WINDOW", [0, 2])
        wait_for(lambda: not desk.viewable(about), 3)
        # A closed window comes back as a new X window.
        about = run.command(ABOUT)
        if about:
            states = desk.states(about)
            report.verify(ABOUT + " out of the taskbar and pager when shown again",
                          {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"} <= states, sorted(states))


def case_minimised(run):
    report.begin("a show command brings back a window the window manager minimised")
    desk = run.desk
    for title in (ABOUT, FORM2):
        win = run.windows.get(title)
        if not win:
            continue
        desk.minimise(win)
        if not wait_for(lambda: desk.wm_state(win) == 3, 3):
            report.log("%s: the window manager does not minimise it (WM_STATE %s)" % (title, desk.wm_state(win)))
            return
        run.command(title)
        report.verify(title + " comes back in the Normal state",
                      wait_for(lambda: desk.wm_state(win) == 1 and desk.viewable(win), 3),
                      "WM_STATE %s, viewable %s" % (desk.wm_state(win), desk.viewable(win)))
        run.in_front(title, "its command while minimised")


def tray_icon(run):
    """The docked icon in whichever panel hosts it: (window, centre x, centre y)."""
    return run.desk.tray_icon(pid=run.game.pid, skip=(MAIN,) + SECONDARY)


def frame_level(desk, win):
    """The level the window manager gave the frame, where it copies the client's."""
    return desk.level(desk.frame_window(win))


def case_tray(run):
    desk, main = run.desk, run.main
    if tiled:
        report.log("nothing is minimised here: no round trip")
        return
    host = desk.prop(desk.root, "_NET_SUPPORTING_WM_CHECK") is not None and tray_icon(run) is not None
    report.begin("the round trip to the %s loses and moves nothing" % ("tray" if host else "taskbar"))
    # One window where the player put it; the main window in front.
    about = run.windows.get(ABOUT)
    if about and not tiled:
        xdotool("windowmove", about.id, 900, 120)
        wait_for(lambda: settled(desk, about)[:2] == (900, 120), 3)
    run.command(FORM3)
    desk.activate(main)
    wait_for(lambda: desk.active_window() == main.id, 3)
    before, order = run.frames(), run.order()
    copies_level = frame_level(desk, main) == FADED_IN and desk.frame_window(main).id != main.id
    report.log("shown %s, stacked %s" % (before, order))
    for trip in (1, 2):
        desk.minimise(main)
        gone = wait_for(lambda: not any(desk.viewable(w) for w in run.windows.values()), 3)
        report.verify("trip %d: every window goes with the main window" % trip, gone,
                      [t for t, w in run.windows.items() if desk.viewable(w)])
        if host:
            at = wait_for(lambda: tray_icon(run), 5)
            if not at:
                report.fail("the tray icon is there", "a docked icon", "none")
                return
            xdotool("mousemove", at[1], at[2], "click", "--repeat", 2, "--delay", 80, 1)
        else:
            desk.activate(main)  # as a taskbar button does
        back = wait_for(lambda: all(desk.viewable(w) and desk.wm_state(w) == 1
                                    for t, w in run.windows.items() if t in before), 5)
        report.verify("trip %d: every shown window back in the Normal state" % trip, back,
                      {t: (desk.wm_state(w), desk.map_state(w)) for t, w in run.windows.items()})
        time.sleep(0.3)
        now = {t: settled(desk, w)[:2] for t, w in run.windows.items() if t in before}
        moved = {t: (before[t], now[t]) for t in before if abs(before[t][0] - now[t][0]) > 2
                 or abs(before[t][1] - now[t][1]) > 2}
        report.check("trip %d: every window where it was" % trip, {}, moved)
        report.check("trip %d: the secondary windows in their stacking order" % trip, order, run.order())
        run.in_front(MAIN, "the return from the %s" % ("tray" if host else "taskbar"))
        report.check("trip %d: the main window translucent" % trip, FADED_IN, desk.level(main))
        if copies_level:
            report.check("trip %d: the frame translucent as before" % trip, FADED_IN, frame_level(desk, main))


def distance(a, b):
    return sum(abs(x - y) for x, y in zip(a, b))


def case_close(run):
    """Samples a point of the main window over the bare desktop every
    millisecond from the request to end until the program has gone."""
    report.begin("the fade-out ends transparent, without an opaque flash")
    desk, main, game = run.desk, run.main, run.game
    for title, win in run.windows.items():
        if title != MAIN and desk.viewable(win):
            desk._message(win, "_NET_CLOSE_WINDOW", [0, 2])
    wait_for(lambda: not any(desk.viewable(w) for t, w in run.windows.items() if t != MAIN), 3)
    run.focus_main()
    x, y, w, h = desk.client(main)
    point = [(x + 4, y + h // 2)]
    start = desk.stable_pixels(point)[0]
    managed = desk.wm_state(main) is not None
    desk.watch(main)
    level = desk.level(main)
    mark = run.rec.mark()
    game.signal(15)
    samples = []
    deadline = time.monotonic() + 5
    while game.running() and time.monotonic() < deadline:
        samples.append(desk.pixels(point)[0])
        time.sleep(0.001)
    end = time.monotonic() + 0.15
    while time.monotonic() < end:
        samples.append(desk.pixels(point)[0])
        time.sleep(0.001)
    bare = desk.stable_pixels(point)[0]
    report.check("exit code after SIGTERM", 0, game.wait(3))
    game.check_silent(report)
    check_fadeout_levels(run.rec, main, mark, "closed once faded in", level)
    if managed:
        # A window destroyed while its manager is still behind with the
        # levels is one it can no longer read: openbox then takes the level
        # off its frame, and the compositor shows the frame opaque.
        seen = desk.happened(main)
        gone = seen.index("destroyed") if "destroyed" in seen else len(seen)
        since = seen.index("unmapped") if "unmapped" in seen else gone
        report.verify("the window manager lets go of the main window before it is destroyed",
                      "WM_STATE" in seen[since:gone], [e for e in seen if e != "_NET_WM_WINDOW_OPACITY"][-8:])
    span = distance(start, bare)
    if span < 20:
        report.log("no translucency to see here (%s at 240, %s bare): the flash is not judged" % (start, bare))
        return
    flashes = [s for s in samples if distance(s, bare) > span * 1.03 + 3]
    report.check("no sample more opaque than the window at 240 (of %d; %s at 240, %s bare)"
                 % (len(samples), start, bare), [], flashes[:5])


def check_fadeout_levels(rec, main, mark, how, level_before=None):
    wait_for(lambda: rec.destroyed(main.id, mark), 3)
    timed = rec.timed_levels(main.id, mark)
    report.check("%s: the fade-out 240, 239, ... 0 once each, nothing after 0, %d ms or longer (%d ms)"
                 % (how, FADE_OUT_AT_LEAST_MS, fadeout_ms(timed)), "", paced_fadeout_problem(timed, FADE_OUT_AT_LEAST_MS, level_before))


def case_close_in_fade_in(desk, rec):
    """A second game, closed 50 ms after its main window maps: the fade-in
    must not write a level into the fade-out, nor after its 0."""
    report.begin("closed during its fade-in, the fade-out is whole and nothing follows its 0")
    mark = rec.mark()
    game = Game(program, tmp, row + "-early")
    try:
        win = wait_for(lambda: desk.titled(game.pid, MAIN), 10)
        if not win or not wait_for(lambda: desk.viewable(win), 5, step=0.005):
            report.fail("the second main window appears", "a shown window " + MAIN, "none")
            return
        time.sleep(0.05)
        level = desk.level(win)
        game.signal(15)
        report.check("exit code after SIGTERM during the fade-in (at level %s)" % level, 0, game.wait(3))
        check_fadeout_levels(rec, win, mark, "closed during the fade-in")
    finally:
        game.kill()


def main():
    with PrivateDesktop(size="1280x1024", **setup) as session, Recorder() as rec:
        desk = Desktop()
        game = Game(program, tmp, row)
        try:
            win = wait_for(lambda: desk.titled(game.pid, MAIN), 10)
            if not win or not wait_for(lambda: desk.viewable(win), 5):
                report.fail("the main window appears", "a shown window " + MAIN, "none")
                return
            wait_for(lambda: desk.level(win) == FADED_IN, 5)
            run = Run(desk, game, win, rec)
            for case in (case_front, case_captions, case_taskbar, case_minimised, case_tray, case_close):
                case(run)
            case_close_in_fade_in(desk, rec)
        finally:
            if game.running():
                game.kill()
            for name in ("xfce4-panel", "tint2", row):
                if "CRITICAL" in session.log(name):
                    report.log("%s said: %s" % (name, session.log(name)[-400:]))


try:
    main()
finally:
    shutil.rmtree(tmp, ignore_errors=True)
sys.exit(report.finish())
