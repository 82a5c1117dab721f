#!/usr/bin/python3
"""The game on weston, Debian's reference Wayland compositor, with Qt's own
title bars, one row a test:

    headless          it starts, stays up, prints nothing and ends with
                      code 0 on SIGTERM (the headless backend)
    exit-slow-frames  the same while Qt's Wayland thread hears of each frame
                      late ($VORNAL_SLOW_FRAME_ENDS preloaded): the close must
                      not hide or destroy a window in the middle of it
    exit-late-wakes   the same while Qt's Wayland threads wake late
                      ($VORNAL_LATE_READER_WAKES preloaded): the end must not
                      wait for them
    native            unasked, a Wayland session gets its windows natively,
                      even with an X display there too
    maximise-*        the maximise button of a window laid out for one size
                      and a click inside: the game goes on, and ends with 0
    tray              a minimise from the title bar hides all five windows,
                      the status-notifier item's Activate brings all back
    tray-exit         "Выход" in the item's menu ends the game with code 0
    minimised-*       a window minimised from its title bar comes back with
                      its command
    to-front          a command for a window already shown brings it in front
    hint              a hint shown while the main window has the focus
                      appears at the pointer in the other window
    translucency      the fade-in, the track bar at 0 and at 255, as pixels

All but headless run weston's X11 backend in a private X desktop, driven
through XTEST, with a plain desktop colour; the scene graph says which
windows weston shows, and where.

    wayland_test.py --list | ROW PROGRAM     (exit 77: weston cannot start here)"""
import os
import signal
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_support import (ABOUT, FORM2, FORM3, HELP, MAIN, Desktop, Game, HeadlessWayland, Report,  # noqa: E402
                             SessionBus, row_and_program, wait_for, xdotool)

SOCKET = "vornal-test"
STAYS_UP = 1.5  # seconds the game must keep running by itself
SKIP = 77
BACKGROUND = 0x336699
DESKTOP_RGB = (0x33, 0x66, 0x99)
FACE_RGB = (234, 240, 248)  # the skin's window colour
# Qt's title bar and frame around a window's content, and its buttons
# from the right edge, on the middle of the title bar.
FRAME_LEFT, FRAME_TOP = 3, 30
BUTTON_Y = 15
CLOSE, MAXIMISE, MINIMISE = 18, 41, 64
FIVE = (MAIN, FORM2, FORM3, ABOUT, HELP)
OUTPUT = (1280, 800)


class Session:
    """The running game on the nested weston: its windows in weston's scene
    graph, clicks and keys."""

    def __init__(self, weston, game, report):
        self.weston, self.game, self.report = weston, game, report

    def toplevels(self):
        return {v["title"]: v for v in self.weston.views()
                if v["role"] == "xdg_toplevel" and v["pid"] == self.game.pid}

    def window(self, title, timeout=10):
        return wait_for(lambda: self.toplevels().get(title), timeout, 0.1)

    def click(self, x, y, button=1):
        self.weston.point_at(x, y)
        xdotool("click", button)
        time.sleep(0.2)

    def click_in(self, view, x, y):
        """A click at x, y of a window's content."""
        self.click(view["x"] + FRAME_LEFT + x, view["y"] + FRAME_TOP + y)

    def button(self, view, from_right):
        self.click(view["x2"] - from_right, view["y"] + BUTTON_Y)

    def keys(self, *keys):
        for key in keys:
            xdotool("key", key)
            time.sleep(0.15)

    def raise_main(self):
        """A click on a part of the main window that no other window covers
        and no control takes (weston places windows where it likes): its
        title bar or the margins left and right of its controls."""
        views = self.weston.views()
        main = next((v for v in views if v["title"] == MAIN and v["pid"] == self.game.pid), None)
        if not main:
            return None
        above = [v for v in views[:views.index(main)] if v["role"] == "xdg_toplevel"]
        left, top = main["x"] + FRAME_LEFT, main["y"] + FRAME_TOP
        points = [(x, main["y"] + BUTTON_Y) for x in range(main["x"] + 10, main["x2"] - MINIMISE - 15, 10)]
        points += [(x, top + y) for y in range(30, 380, 15) for x in (left + 3, left + 229)]
        for x, y in points:
            if not any(v["x"] <= x < v["x2"] and v["y"] <= y < v["y2"] for v in above):
                self.click(x, y)
                return self.window(MAIN)
        return main

    def open(self, title):
        """A window by the main window's menu, as the player opens it."""
        main = self.raise_main()
        if title == ABOUT:
            self.click_in(main, 166, 8)
        elif title == HELP:
            self.click_in(main, 112, 374)
        else:
            self.click_in(main, 50, 8)
            self.keys("Down", "Right", *(["Down"] if title == FORM3 else []), "Return")
        return self.report.verify("%s is shown" % title, self.window(title, 5), sorted(self.toplevels()))


def nested(report, program, run, env=None, bus=False, prepare=None, started=None):
    """run(session) with the game on a nested weston; prepare(weston) before
    the game starts, started() right after."""
    with HeadlessWayland(SOCKET, nested=True, background=BACKGROUND, size=OUTPUT) as weston, \
            tempfile.TemporaryDirectory(prefix="vornal-wayland-game.") as tmp:
        if not weston.up:
            print("SKIP: weston could not start here\n" + weston.log)
            return SKIP
        if prepare and not prepare(weston):
            return report.finish()
        game = Game(program, tmp, "game", bus=bus,
                    env=dict({"WAYLAND_DISPLAY": SOCKET, "QT_QPA_PLATFORM": "wayland"}, **(env or {})))
        if started:
            started()
        artifacts = os.environ.get("TEST_ARTIFACTS")
        try:
            session = Session(weston, game, report)
            ended = False
            if report.verify("the main window is on weston", session.window(MAIN), sorted(session.toplevels())):
                ended = run(session)
            if artifacts:
                os.makedirs(artifacts, exist_ok=True)
                weston.screenshot(os.path.join(artifacts, "last.png"))
            if ended:
                pass
            elif game.running():
                game.end(report)
            else:
                report.fail("the game still runs", "running",
                            "ended with code %s: %s" % (game.returncode, game.output("err")[:2000]))
        finally:
            game.kill()
    return report.finish()


def headless(report, program, env=None):
    os.environ.pop("DISPLAY", None)
    with HeadlessWayland(SOCKET) as weston, tempfile.TemporaryDirectory(prefix="vornal-wayland-game.") as tmp:
        if not weston.up:
            print("SKIP: weston could not start here\n" + weston.log)
            return SKIP
        game = Game(program, tmp, "game", env=dict({"WAYLAND_DISPLAY": SOCKET, "QT_QPA_PLATFORM": "wayland"},
                                                   **(env or {})))
        try:
            code = game.wait(STAYS_UP)
            if code is not None:
                report.fail("the game stays up", "running after %.1f s" % STAYS_UP,
                            "ended by itself with code %d: %s" % (code, game.output("out") + game.output("err")))
                return report.finish()
            game.signal(signal.SIGTERM)
            code = game.wait(5)
            if code is None:
                report.fail("the game ends after SIGTERM", "exit within 5 s", "still running")
                return report.finish()
            report.check("exit code after SIGTERM", 0, code)
            report.check("the game printed nothing", "", game.output("out") + game.output("err"))
        finally:
            game.kill()
    return report.finish()


def caught_sigterm(pid):
    """Whether the process has taken SIGTERM over: main() has begun."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)))
    except OSError:
        pass
    return False


def term_at_start(report, program):
    """SIGTERM at moments of the start before the first window is shown:
    the program ends with 0 and says nothing, as after a close."""
    os.environ.pop("DISPLAY", None)
    with HeadlessWayland(SOCKET) as weston, tempfile.TemporaryDirectory(prefix="vornal-wayland-game.") as tmp:
        if not weston.up:
            print("SKIP: weston could not start here\n" + weston.log)
            return SKIP
        for delay in (0.0, 0.05, 0.1, 0.2, 0.3, 0.5):
            game = Game(program, tmp, "game-%g" % delay, env={"WAYLAND_DISPLAY": SOCKET, "QT_QPA_PLATFORM": "wayland"})
            try:
                if not report.verify("main() began (%g s)" % delay, wait_for(lambda: caught_sigterm(game.pid), 10)):
                    continue
                time.sleep(delay)
                game.signal(signal.SIGTERM)
                code = game.wait(5)
                report.check("ended within 5 s of SIGTERM %g s into the start, with code 0" % delay, 0, code)
                report.check("nothing printed (SIGTERM %g s into the start)" % delay, "",
                             game.output("out") + game.output("err"))
            finally:
                game.kill()
    return report.finish()


def slowed(variable, what):
    """The headless row with the library $variable names preloaded."""
    def row(report, program):
        shim = os.environ.get(variable)
        if not shim or not os.path.exists(shim):
            report.fail("the library that %s is built" % what, "a file", shim)
            return report.finish()
        # The sanitizers' runtime wants to be the first library; this one does no harm before it.
        asan = os.environ.get("ASAN_OPTIONS", "")
        return headless(report, program, env={
            "LD_PRELOAD": shim, "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"})
    return row


def native(report, program):
    # A Wayland session with an X display as well, and nothing asked for.
    def run(session):
        main = session.window(MAIN)
        report.check("the main window's app id", "org.vornal.Vornal", main["app"])
        desk = Desktop()
        report.check("no window of the game on the X display", [], desk.windows_of(session.game.pid))
    return nested(report, program, run, env={"QT_QPA_PLATFORM": ""})


def maximise(title):
    def row(report, program):
        def run(session):
            if title != MAIN and not session.open(title):
                return
            view = session.window(title)
            session.button(view, MAXIMISE)
            big = wait_for(lambda: (lambda v: v if v and v["x2"] - v["x"] > 1000 else None)(
                session.window(title, 1)), 5, 0.1)
            report.verify("%s is maximised" % title, big, session.toplevels().get(title))
            report.verify("the game runs on after the maximise", session.game.running(),
                          session.game.output("err")[:2000])
            session.click(640, 700)
            time.sleep(0.5)
            report.verify("the game runs on after a click in the maximised window", session.game.running(),
                          session.game.output("err")[:2000])
        return nested(report, program, run)
    return row


def minimised(title):
    def row(report, program):
        def run(session):
            if not session.open(title):
                return
            session.button(session.window(title), MINIMISE)
            report.verify("the minimise button hides %s" % title,
                          wait_for(lambda: title not in session.toplevels(), 5, 0.1), sorted(session.toplevels()))
            # Its command again: the menu, or Help's button.
            session.open(title)
            report.check("the game printed nothing", "", session.game.output("err")[:2000])
        return nested(report, program, run)
    return row


def to_front(report, program):
    def run(session):
        if not session.open(FORM2):
            return
        session.raise_main()

        def order():
            return [v["title"] for v in session.weston.views() if v["role"] == "xdg_toplevel"]
        report.verify("the main window is in front", wait_for(lambda: order()[:1] == [MAIN], 5, 0.1), order())
        # The same command again, for a window that is shown already.
        session.open(FORM2)
        report.verify("%s comes in front" % FORM2, wait_for(lambda: order()[:1] == [FORM2], 5, 0.1), order())
        report.check("the game printed nothing", "", session.game.output("err")[:2000])
    return nested(report, program, run)


def item_of(bus):
    from sni_item import registered_item
    import dbus
    try:
        return registered_item(bus)
    except dbus.DBusException:
        return None


def with_tray(report, program, run):
    """The game with a status-notifier watcher and host on a bus of its own."""
    import dbus
    from sni_item import host_ready
    with SessionBus():
        bus = dbus.SessionBus()

        def hosted(weston):
            # Before the game: it decides on its tray when it starts. The
            # host sets a strut, which it can only on X11: it runs on the X
            # display under weston; the game reaches it over D-Bus alone.
            weston.desktop.spawn("watcher", ["status-notifier-watcher"])
            wait_for(lambda: bus.name_has_owner("org.kde.StatusNotifierWatcher"), 10, 0.05)
            weston.desktop.spawn("host", ["gtk-sni-tray-standalone", "--top", "--end", "--size", "32"],
                                 env=dict(os.environ, GDK_BACKEND="x11"))
            return report.verify("a status-notifier host registered", wait_for(lambda: host_ready(bus), 15, 0.1))

        def play(session):
            found = wait_for(lambda: item_of(bus), 10, 0.1)
            if report.verify("the game's item registered with the watcher", found, "none"):
                return run(session, bus.get_object(*found), lambda: item_of(bus))
        return nested(report, program, play, bus=True, prepare=hosted)


def tray(report, program):
    def run(session, item, registered):
        for title in FIVE[1:]:
            session.open(title)
        for round_ in (1, 2):
            main = session.window(MAIN, 5)
            if not report.verify("round %d: the main window is there to minimise" % round_, main,
                                 sorted(session.toplevels())):
                break
            session.button(main, MINIMISE)
            gone = wait_for(lambda: not set(FIVE) & set(session.toplevels()), 5, 0.1)
            report.verify("round %d: the minimise hides all five windows" % round_, gone, sorted(session.toplevels()))
            report.verify("round %d: the tray item stays" % round_, registered(), "not registered")
            item.Activate(0, 0, dbus_interface="org.kde.StatusNotifierItem")
            back = wait_for(lambda: set(FIVE) <= set(session.toplevels()), 5, 0.1)
            report.verify("round %d: Activate brings all five back" % round_, back, sorted(session.toplevels()))
        report.check("the game printed nothing", "", session.game.output("err")[:2000])
    return with_tray(report, program, run)


def tray_exit(report, program):
    def run(session, item, registered):
        import dbus
        from sni_item import MENU, PROPERTIES
        path = str(item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface=PROPERTIES))
        menu = dbus.SessionBus().get_object(item.bus_name, path)
        menu.AboutToShow(0, dbus_interface=MENU)
        layout = menu.GetLayout(0, 1, [], dbus_interface=MENU)
        exits = [int(child[0]) for child in layout[1][2] if str(child[1].get("label", "")) == "Выход"]
        if not report.verify('the menu has "Выход"', exits, layout):
            return
        menu.Event(exits[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0), dbus_interface=MENU)
        code = session.game.wait(10)
        report.check('"Выход" ends the game with code 0', 0, code)
        report.check("the game printed nothing", "", session.game.output("err")[:2000])
        return True
    return with_tray(report, program, run)


def hint(report, program):
    def run(session):
        if not session.open(FORM2):
            return
        # The focus to the main window, by a click on a free part of it.
        main, basic = session.raise_main(), session.window(FORM2)
        # A check box of the other window that the main window does not cover.
        boxes = [(basic["x"] + FRAME_LEFT + 24 + 168 * column, basic["y"] + FRAME_TOP + 65 + 24 * row)
                 for column in range(5) for row in range(10)]
        free = [(x, y) for x, y in boxes if not (main["x"] - 10 <= x < main["x2"] + 10 and main["y"] <= y < main["y2"])]
        if not report.verify("a check box the main window leaves free", free, main):
            return
        x, y = free[0]
        session.weston.point_at(x, y)
        xdotool("mousemove", x + 1, y)

        def popup():
            return [v for v in session.weston.views() if v["role"] == "xdg_popup" and v["pid"] == session.game.pid]
        shown = wait_for(popup, 5, 0.1)
        if not report.verify("a hint is shown", shown, "none"):
            return
        h = shown[0]
        distance = max(abs(h["x"] - x), abs(h["y"] - y))
        report.verify("the hint at %d, %d is within 80 px of the pointer at %d, %d" % (h["x"], h["y"], x, y),
                      distance <= 80,
                      "at %d, %d" % (h["x"], h["y"]))
    return nested(report, program, run)


def close_to(rgb, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, expected))


def blend(level, colour=FACE_RGB):
    return tuple(round((f * level + d * (255 - level)) / 255) for f, d in zip(colour, DESKTOP_RGB))


def translucency(report, program):
    frames = []

    def run(session):
        main = session.window(MAIN)
        # A point of the background between the score box and the text.
        point = (main["x"] + FRAME_LEFT + 10, main["y"] + FRAME_TOP + 140)
        seen = [frame_pixel(f, point) for f in frames]
        middle = sorted({p for p in seen if not close_to(p, DESKTOP_RGB, 6) and not close_to(p, blend(240), 6)})
        report.verify("the fade-in passes at least three intermediate levels (%d)" % len(middle), len(middle) >= 3,
                      "%d: %s" % (len(middle), middle))
        desk = Desktop()
        rgb = desk.stable_pixels([point])[0]
        report.verify("faded in, the level is 240: %s, expected %s (±6)" % (rgb, blend(240)),
                      close_to(rgb, blend(240), 6), rgb)
        # The track bar: a click on its handle, then Home and End.
        session.click_in(main, 16 + 201 * 240 // 255, 322 + 12)
        for key, level in (("Home", 0), ("End", 255)):
            session.keys(key)
            rgb = desk.stable_pixels([point])[0]
            report.verify("track bar at %d: %s, expected %s (±12)" % (level, rgb, blend(level)),
                          close_to(rgb, blend(level), 12), rgb)
        # Parts drawn again after level changes: a pick greys out the other
        # boxes of its category. Nothing in the window may then be brighter
        # than white at that level, which a part drawn over the last frame
        # would be, or a part left from an older frame at a higher level.
        if not session.open(FORM2):
            return
        main = session.raise_main()
        session.click_in(main, 16 + 201 * 255 // 255 - 4, 322 + 12)
        session.keys("Home", *["Right"] * 20)
        basic = session.window(FORM2)
        session.click_in(basic, 20, 65)
        session.click_in(basic, 20 + 168, 89)
        session.weston.point_at(basic["x"] + FRAME_LEFT + 400, basic["y"] + FRAME_TOP + 360)
        time.sleep(0.5)
        image = session.weston.shown_image()
        limit = [c + 4 for c in blend(20, (255, 255, 255))]
        brighter = []
        for y in range(basic["y"] + FRAME_TOP, basic["y2"] - FRAME_LEFT):
            for x in range(basic["x"] + FRAME_LEFT, basic["x2"] - FRAME_LEFT):
                if main["x"] - 5 <= x < main["x2"] + 5 and main["y"] - 5 <= y < main["y2"] + 5:
                    continue
                i = (y * OUTPUT[0] + x) * 3
                if image and any(image[i + k] > limit[k] for k in range(3)):
                    brighter.append((x, y, tuple(image[i:i + 3])))
        report.verify("at level 20 nothing in %s is brighter than white at that level %s" % (FORM2, limit),
                      image and not brighter, "%d pixels, as %s" % (len(brighter), brighter[:3]))

    grabber = threading.Thread(target=grab_frames, args=(frames, 4))

    def after_grab(session):
        grabber.join()
        run(session)
    # The pictures are taken from the start: the fade-in is over in a quarter of a second.
    return nested(report, program, after_grab, started=grabber.start)


def grab_frames(frames, seconds):
    """The whole output, as often as the X server gives it."""
    from Xlib import X, display
    d = display.Display()
    root = d.screen().root
    w, h = OUTPUT
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        frames.append(root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data)
    d.close()


def frame_pixel(data, point):
    i = (point[1] * OUTPUT[0] + point[0]) * 4
    return data[i + 2], data[i + 1], data[i]


ROWS = {
    "headless": headless,
    "term-at-start": term_at_start,
    "exit-slow-frames": slowed("VORNAL_SLOW_FRAME_ENDS", "slows frames' ends"),
    "exit-late-wakes": slowed("VORNAL_LATE_READER_WAKES", "wakes Qt's Wayland threads late"),
    "native": native,
    "maximise-main": maximise(MAIN),
    "maximise-basic": maximise(FORM2),
    "maximise-additional": maximise(FORM3),
    "maximise-about": maximise(ABOUT),
    "tray": tray,
    "tray-exit": tray_exit,
    "minimised-basic": minimised(FORM2),
    "minimised-about": minimised(ABOUT),
    "minimised-help": minimised(HELP),
    "to-front": to_front,
    "hint": hint,
    "translucency": translucency,
}


def main():
    row, program = row_and_program(ROWS)
    return ROWS[row](Report(os.environ.get("TEST_ARTIFACTS")), program)


if __name__ == "__main__":
    sys.exit(main())
