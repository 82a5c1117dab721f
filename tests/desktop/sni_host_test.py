#!/usr/bin/python3
"""The game under a real status-notifier host: Debian's status-notifier-watcher
and gtk-sni-tray-standalone, on a session bus of its own, on a private X
desktop with a window manager and no X11 tray. The item is read over D-Bus;
clicks and the menu go through the host's own window, as the player's would.

    sni_host_test.py PROGRAM ICON_DIR"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbus  # noqa: E402

from desktop_support import ABOUT, HELP, MAIN, Desktop, Game, PrivateDesktop, Report, SessionBus, wait_for, xdotool  # noqa: E402
from desktop_support.record import Recorder  # noqa: E402
from sni_item import check, host_ready, registered_item  # noqa: E402

HOST = "gtk-sni-tray-standalone"


class Host:
    """The host's bar and menus as X windows."""

    def __init__(self, desk):
        self.desk = desk
        self.bar = None

    def windows(self):
        return [w for w in self.desk.tree() if HOST in (self.desk.wm_class(w) or ()) and self.desk.viewable(w)]

    def find_bar(self):
        shown = wait_for(self.windows, 10)
        self.bar = shown[0] if shown else None
        return self.bar

    def icon(self):
        """The only icon, at the start of the bar, one bar-height square: its centre."""
        x, y, _, h = self.desk.client(self.bar)
        return x + h // 2, y + h // 2

    def click_icon(self, button):
        xdotool("mousemove", *self.icon(), "click", button)

    def menu_open(self):
        """A window of the host's other than its bar, menu-sized."""
        for w in self.windows():
            if w.id != self.bar.id:
                try:
                    _, _, width, height = self.desk.client(w)
                except Exception:
                    continue
                if width > 20 and height > 20:
                    return True
        return False

    def choose(self, report, downs):
        """An entry of the host's own menu, by keyboard."""
        self.click_icon(3)
        if not wait_for(self.menu_open, 5):
            report.fail("the host opened the item's menu", "a menu", "none")
            return
        xdotool("key", *["Down"] * downs, "Return")
        if not wait_for(lambda: not self.menu_open(), 5):
            report.fail("the host's menu closed", "closed", "open")


def play(report, session, program, icons, tmp):
    desk = Desktop()
    bus = dbus.SessionBus()
    session.spawn("watcher", ["status-notifier-watcher"])
    session.spawn("host", [HOST, "--top", "--beginning", "--size", "32"])
    if not wait_for(lambda: host_ready(bus), 15, 0.1):
        report.fail("a status-notifier host registered with the watcher", "one", "none:\n%s%s"
                    % (session.log("watcher"), session.log("host")))
        return None
    host = Host(desk)
    if not host.find_bar():
        report.fail("the host shows its bar", "a bar", "none")
        return None

    with Recorder() as rec:
        mark = rec.mark()
        game = Game(program, tmp, "game", bus=True)
        main = wait_for(lambda: (lambda w: w if w and desk.viewable(w) else None)(desk.titled(game.pid, MAIN)), 10)
        if not report.verify("the main window is shown", main, "none"):
            return game

        def item():
            try:
                return registered_item(bus)
            except dbus.DBusException:
                return None
        found = wait_for(item, 10, 0.1)
        if report.verify("the game's icon registered with the watcher", found, "none"):
            report.log("the item: %s %s" % found)
            check(report, bus, *found, icons)

        def shown(title):
            w = desk.titled(game.pid, title)
            return w if w is not None and desk.viewable(w) else None
        # Secondary windows: Help from the main window's button, About from the host's menu.
        cx, cy, _, _ = desk.client(main)
        xdotool("mousemove", cx + 112, cy + 374, "click", 1)
        help_ = wait_for(lambda: shown(HELP), 5)
        report.verify("the Help button opens Help", help_, "none")
        host.choose(report, 1)
        about = wait_for(lambda: shown(ABOUT), 5)
        report.verify('"О программе" in the host\'s menu opens About', about, "none")

        three = [w for w in (main, help_, about) if w]
        for round_ in (1, 2):
            xdotool("windowminimize", main.id)
            report.verify("round %d: a minimise sends the main window, Help and About to the tray" % round_,
                          wait_for(lambda: not any(desk.viewable(w) for w in three), 5),
                          [desk.map_state(w) for w in three])
            report.verify("round %d: no taskbar entry is left" % round_,
                          wait_for(lambda: not desk.in_client_list(main), 5), "in the client list")
            # One left click on the icon is one activation, and that brings it all back.
            host.click_icon(1)
            report.verify("round %d: one click on the icon in the host restores all three windows" % round_,
                          len(three) == 3 and wait_for(lambda: all(desk.viewable(w) for w in three), 5),
                          [desk.map_state(w) for w in three])
            hidden = [s for s in desk.states(main) if "HIDDEN" in s]
            report.check("round %d: the main window is no longer minimised" % round_, [], hidden)

        # "Выход": the fade-out runs, the program ends with code 0.
        host.choose(report, 2)
        code = game.wait(10)
        if code is None:
            report.fail('"Выход" in the host\'s menu ends the game', "exit within 10 s", "still running")
        else:
            report.check('"Выход" in the host\'s menu ends the game with code 0', 0, code)
        wait_for(lambda: rec.destroyed(main.id, mark), 2)
        problem = rec.fadeout_problem(main.id, mark)
        report.check("the main window faded out from 240 to 0 first", "", problem)
        printed = (game.output("out") + game.output("err"))[:2000]
        report.check("the game printed nothing", "", printed)
    return game


def main():
    program, icons = sys.argv[1], sys.argv[2]
    report = Report()
    with tempfile.TemporaryDirectory(prefix="vornal-sni.") as tmp, \
            PrivateDesktop(wm=True) as session, SessionBus():
        game = None
        try:
            game = play(report, session, program, icons, tmp)
        finally:
            if game:
                game.stop()
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
