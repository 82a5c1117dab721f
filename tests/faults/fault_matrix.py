#!/usr/bin/python3
"""The real program on private X desktops that lack something or misbehave:
no window manager, no compositor, a tray host that comes and goes, a screen
smaller than the stored window positions, close requests at bad moments or
in bursts, odd descriptors, signals, environments. Every case ends with no
crash or hang, no window stranded off-screen or hidden for good, exit code 0
when the program is asked to end, and nothing printed by the program.

    fault_matrix.py --list
    fault_matrix.py ROW PROGRAM

--list names the rows of ROWS, one a line; ROW runs that case on a private
desktop of its own, made as the row says. Screenshots of failures go to
$TEST_ARTIFACTS when it is set."""

import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from Xlib import X

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_support import (ABOUT, EXIT_BOUND, FORM2, FORM3, HELP, MAIN, AccessibilityBus, Desktop, Game,  # noqa: E402
                             PrivateDesktop, Report, SessionBus, row_and_program, wait_for, xdotool)
from desktop_support.record import Recorder  # noqa: E402

CLIENT_H = 377  # the main window's client area, under its menu bar
WM_STATES = {1: "Normal", 3: "Iconic", None: "withdrawn"}


class Faults:
    def __init__(self, program, report, session, desk, recorder, tmp):
        self.program, self.report, self.session, self.desk, self.rec, self.tmp = \
            program, report, session, desk, recorder, tmp
        self.game = None
        self.main = None
        self.mark = 0
        self.runs = 0
        self.expected_err = None   # one line (a regex) the program must print on stderr, once
        self.tolerated_err = None  # lines (a regex) it may print: Qt's notes on the environment

    def begin(self, title):
        self.report.begin(title)
        self.expected_err = self.tolerated_err = None

    # --- The program ------------------------------------------------------
    def start(self, label, env=None, unset=(), close=(), ignore=(), bus=False, broken_pipe=(), full_pipe=(),
              limits=None, user=None):
        self.runs += 1
        self.mark = self.rec.mark()
        self.main = None
        self.game = Game(self.program, self.tmp, "%d-%s" % (self.runs, label), env=env, unset=unset,
                         close=close, ignore=ignore, bus=bus, broken_pipe=broken_pipe, full_pipe=full_pipe,
                         limits=limits, user=user)
        return self.game

    def kill(self):
        if self.game and self.game.running():
            self.game.signal(signal.SIGCONT)
            self.game.kill()

    def find_main(self):
        """The main window as soon as it exists: no pause between searches,
        so a fade-in is still under way when it is found."""
        deadline = time.monotonic() + 10
        while not self.main and time.monotonic() < deadline and self.game.running():
            self.main = self.desk.titled(self.game.pid, MAIN)
        if not self.main:
            self.report.fail("the main window appears", "a window titled %s within 10 s" % MAIN,
                             "none" if self.game.running() else "the program ended")
        return self.main

    def start_shown(self, label, **how):
        """Starts the program and waits for its fade-in to end."""
        self.start(label, **how)
        if not self.find_main():
            return False
        main = self.main
        if wait_for(lambda: self.desk.viewable(main), 5) and wait_for(lambda: self.desk.level(main) == 240, 5):
            self.report.log("ok: the main window is shown and faded in to 240")
        else:
            self.report.fail("the main window is shown and faded in", "IsViewable at 240",
                             "%s at %s" % (self.desk.map_state(main), self.desk.level(main)))
        return True

    def start_stopped_in_fade_in(self, label):
        """Starts the program and stops it the moment its main window is on
        the screen, before the fade-in is over; the caller queues requests,
        then resumes it. A machine too slow to catch the fade-in gets two
        more tries."""
        for attempt in (1, 2, 3):
            self.start(label)
            if not self.find_main():
                return False
            main = self.main
            # The window exists before it is mapped, and a window manager
            # ignores requests about a window it does not manage yet.
            wait_for(lambda: self.desk.viewable(main), 5)
            self.game.signal(signal.SIGSTOP)
            level = self.desk.level(main)
            if level != 240:
                self.report.log("stopped in the fade-in at level %s" % level)
                return True
            self.report.log("attempt %d: the fade-in was over before the program could be stopped" % attempt)
            self.kill()
        self.report.fail("catching the fade-in", "the program stopped below 240", "240 in three tries")
        return False

    def state_of(self, win):
        return "%s wm_state=%s" % (self.desk.map_state(win), WM_STATES.get(self.desk.wm_state(win)))

    def withdrawn(self, win):
        return not self.desk.viewable(win) and self.desk.wm_state(win) is None

    def shown_titled(self, title):
        win = self.desk.titled(self.game.pid, title)
        return win if win is not None and self.desk.viewable(win) else None

    def wait_shown(self, title, timeout=3):
        return wait_for(lambda: self.shown_titled(title), timeout)

    # --- How it ends ------------------------------------------------------
    def expect_clean_end(self, asked, since):
        """The exit after a close request: within the bound, code 0, nothing
        printed, and one whole fade-out 240 -> 0 on the main window."""
        rc = self.game.wait(max(0.1, EXIT_BOUND - (time.monotonic() - since)))
        if rc is None:
            self.report.fail("the program ends after " + asked, "exit within %d s" % EXIT_BOUND,
                             "still running; main window " + self.state_of(self.main))
            self.kill()
            return
        took = (time.monotonic() - since) * 1000
        if rc < 0:
            self.report.fail("exit code after " + asked, 0, "killed by signal " + signal.Signals(-rc).name)
        else:
            self.report.check("exit code after %s (%d ms)" % (asked, took), 0, rc)
        self.check_fadeout(asked)
        self.check_silent()

    def check_fadeout(self, asked):
        # The log follows the server with a little delay; the window's own
        # destruction is the last thing the program sends for it.
        wait_for(lambda: self.rec.destroyed(self.main.id, self.mark), 2)
        problem = self.rec.fadeout_problem(self.main.id, self.mark)
        if problem:
            self.report.fail("one whole fade-out 240 -> 0 after " + asked, "every level 240, 239, ..., 0 once, in order",
                             problem)
        else:
            self.report.log("ok: one whole fade-out 240 -> 0 after " + asked)

    def check_silent(self):
        self.report.check("the program printed nothing on stdout", "", self.game.output("out")[:2000])
        err = self.game.output("err")[:2000]
        if self.tolerated_err:
            err = "\n".join(line for line in err.split("\n") if not re.search(self.tolerated_err, line))
        err = err.rstrip("\n")
        if not self.expected_err:
            self.report.check("the program printed nothing on stderr", "", err)
        elif len(err.split("\n")) == 1 and re.search(self.expected_err, err):
            self.report.log("ok: the program printed one line on stderr: " + err)
        else:
            self.report.fail("the program printed one line on stderr", "one line matching " + self.expected_err, err)

    def signal_end(self, signum=signal.SIGTERM):
        since = time.monotonic()
        self.game.signal(signum)
        self.expect_clean_end(signal.Signals(signum).name, since)

    # --- Input ----------------------------------------------------------------
    def main_point(self, x, y):
        cx, cy, cw, ch = self.desk.client(self.main)
        return cx + x, cy + ch - CLIENT_H + y

    def focus(self, win):
        """Gives a window the keyboard, with or without a window manager."""
        xdotool("windowactivate" if self.desk.have_wm() else "windowfocus", "--sync", win.id)

    def menu_command(self, *keys):
        """Keys after Alt opens the menu bar."""
        self.focus(self.main)
        xdotool("key", "--delay", 60, "alt", *keys)

    def open_help(self):
        """By its button, which needs the pointer on screen."""
        xdotool("mousemove", *self.main_point(112, 356), "click", 1)
        return self.wait_shown(HELP)

    def alt_f4(self, count):
        """Close requests through the window manager."""
        xdotool("windowactivate", "--sync", self.main.id, "key", "--clearmodifiers", "--delay", 0,
                *["alt+F4"] * count)

    def stop_cont(self, send):
        """A program stopped with SIGSTOP while requests are sent finds them
        all waiting when it goes on, so they arrive together on any machine."""
        self.game.signal(signal.SIGSTOP)
        send()
        since = time.monotonic()
        self.game.signal(signal.SIGCONT)
        return since

    # --- The tray host --------------------------------------------------------
    def tray_icon(self, timeout=5):
        return wait_for(lambda: self.desk.tray_icon(), timeout)

    def double_click_icon(self):
        icon = self.desk.tray_icon()
        if not icon:
            return False
        xdotool("mousemove", icon[1], icon[2], "click", "--repeat", 2, "--delay", 80, 1)
        return True

    # --- Checks shared by several cases -----------------------------------------
    def expect_iconified_not_hidden(self, what):
        main = self.main
        if not wait_for(lambda: self.desk.wm_state(main) == 3, 3):
            self.report.fail(what + ": the window manager iconifies the main window", "Iconic", self.state_of(main))
            return
        time.sleep(0.5)  # time for a wrong hide after the minimise to show
        self.report.check(what + ": still iconified, not hidden", "IsUnMapped wm_state=Iconic", self.state_of(main))
        self.report.check(what + ": still in the window manager's list", True, self.desk.in_client_list(main))

    def expect_back(self, what, *wins):
        for w in wins:
            if wait_for(lambda: self.desk.viewable(w), 3):
                self.report.log("ok: %s: window 0x%x is shown" % (what, w.id))
            else:
                self.report.fail("%s: window 0x%x is shown" % (what, w.id), "IsViewable", self.state_of(w))

    def expect_in_tray(self, what):
        main = self.main
        if wait_for(lambda: self.withdrawn(main), 3) and wait_for(lambda: not self.desk.in_client_list(main), 3):
            self.report.log("ok: %s: the main window is hidden in the tray" % what)
        else:
            self.report.fail(what + ": the main window is hidden in the tray", "IsUnMapped wm_state=withdrawn",
                             self.state_of(main))

    def check_reachable(self, what, win):
        """The title bar (the top 20 pixels without a window manager) lies on
        the screen from top to bottom and at least 40 pixels of it across."""
        sw, sh = self.desk.screen_size()
        if win is None or not wait_for(lambda: self.desk.viewable(win), 3):
            self.report.fail(what + " is shown", "IsViewable", self.state_of(win) if win else "no window")
            return
        time.sleep(0.3)  # give the window manager its chance to move the window first
        (ox, oy, ow, oh), top = self.desk.frame(win)
        tb = top if top > 0 else 20
        left, right = max(ox, 0), min(ox + ow, sw)
        if oy >= 0 and oy + tb <= sh and right - left >= 40:
            self.report.log("ok: %s reachable: frame %dx%d at %d,%d on a %dx%d screen" % (what, ow, oh, ox, oy, sw, sh))
        else:
            self.report.fail("%s reachable on a %dx%d screen" % (what, sw, sh),
                             "title bar on the screen (top 0..%d, 40 px across)" % (sh - tb),
                             "frame %dx%d at %d,%d" % (ow, oh, ox, oy))

    def expect_goes_on(self, after):
        """Opens a window through the main window's menu: the program still answers."""
        if not self.game.running():
            self.report.fail("the program goes on " + after, "still running", "ended")
            return
        self.menu_command("Down", "Right", "Return")
        if self.wait_shown(FORM2):
            self.report.log("ok: the program goes on %s: %s opens from the menu" % (after, FORM2))
        else:
            self.report.fail("the program goes on " + after, FORM2 + " opens from the menu",
                             "no window" if self.game.running() else "the program ended")

    def click_link(self):
        """Opens О программе and clicks its link."""
        self.menu_command("Right", "Return")
        about = self.wait_shown(ABOUT)
        if not about:
            self.report.fail("О программе opens", "a shown window О программе", "none")
            return False
        cx, cy, _, _ = self.desk.client(about)
        # The link's text begins at 8,128 of the client area and is 16 high.
        xdotool("mousemove", cx + 30, cy + 136, "click", 1)
        self.report.log("clicked the link")
        return True


# --- The process around the program -------------------------------------------
def signal_state(pid, signum):
    """caught (a handler), ignored or default, as /proc/PID/status says."""
    try:
        with open("/proc/%d/status" % pid) as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
    except OSError:
        return "gone"
    bit = 1 << (signum - 1)
    caught, ignored = int(fields["SigCgt"], 16) & bit, int(fields["SigIgn"], 16) & bit
    return {(True, False): "caught", (False, True): "ignored", (False, False): "default"}.get(
        (bool(caught), bool(ignored)), "?")


def handlers_installed(game, program):
    """The program itself runs (not the process that starts it) and has taken
    SIGTERM over: main() has begun."""
    try:
        with open("/proc/%d/comm" % game.pid) as f:
            if f.read().strip() != os.path.basename(program)[:15]:
                return False
    except OSError:
        return False
    return signal_state(game.pid, signal.SIGTERM) == "caught"


def make_failing_opener(directory):
    """An opener that finds no browser, as xdg-open without one: it complains
    on both of its streams, which are the program's unless the program says
    otherwise, and records what it was asked to open."""
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "xdg-open")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >>\"%s/asked\"\n"
                "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                "echo \"xdg-open: stdout noise\"\nexit 3\n" % directory)
    os.chmod(path, 0o755)
    return os.path.join(directory, "asked")


def no_browser(f):
    """With no opener and no browser anywhere on its PATH, and none named."""
    empty = os.path.join(f.tmp, "empty-path")
    os.makedirs(empty, exist_ok=True)
    return dict(env={"PATH": empty}, unset=("BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP"))


# ==============================================================================
# The cases. Each is a row of ROWS below and a test of its own: it starts its
# own desktop, and a case that needs what another leaves behind (a tray host
# that came and went) runs that one first as its own beginning.

def case_no_wm(f):
    f.begin("1 no window manager: start, show, end on SIGTERM")
    if not f.start_shown("no-wm"):
        return
    f.report.check("the main window at its stored position", (488, 150), f.desk.frame(f.main)[0][:2])
    help_ = f.open_help()
    if help_:
        f.report.check("Справка opens at its stored position", (244, 376), f.desk.frame(help_)[0][:2])
    else:
        f.report.fail("Справка opens without a window manager", "a shown window Справка", "none")
    f.signal_end()


def case_no_compositor(f):
    f.begin("2 no compositor: fade-in and track bar still set the level")
    if not f.start_shown("no-compositor"):
        return
    help_ = f.open_help()
    if not help_:
        f.report.fail("Справка opens", "a shown window Справка", "none")
    else:
        # Справка opens over the track bar; a click gives the track bar the keyboard.
        xdotool("windowmove", help_.id, 0, 700)
    xdotool("mousemove", *f.main_point(116, 316), "click", 1)
    xdotool("key", "Home")
    wins = [w for w in (f.main, help_) if w]
    for level, key in ((0, "Home"), (255, "End")):
        xdotool("key", key)
        what = "%s on the track bar sets the main window and Справка to %d" % (key, level)
        if wait_for(lambda: [f.desk.level(w) for w in wins] == [level] * len(wins), 3) and help_:
            f.report.log("ok: " + what)
        else:
            f.report.fail(what, [level, level], [f.desk.level(w) for w in wins])
    f.report.check("the main window is still shown", "IsViewable", f.desk.map_state(f.main))
    f.signal_end()


def minimise(f):
    xdotool("windowminimize", f.main.id)


def activate(f):
    xdotool("windowactivate", f.main.id)


def case_no_tray_host(f):
    f.begin("3 no tray host: minimise iconifies, the window stays reachable")
    if not f.start_shown("no-tray"):
        return
    minimise(f)
    f.expect_iconified_not_hidden("minimise without a tray host")
    activate(f)
    f.expect_back("activated again", f.main)
    f.signal_end()


def minimised_in_fade_in(tray):
    """A minimise the program finds waiting as its fade-in goes on: iconified
    without a tray host, hidden in the tray with one; the fade-in still ends
    at 240 and the window comes back at it."""
    def case(f):
        if tray:
            f.begin("8b minimise during the fade-in, with a tray host")
        else:
            f.begin("8a minimise during the fade-in, no tray host")
        if not f.start_stopped_in_fade_in("minimise-in-fade-tray" if tray else "minimise-in-fade"):
            return
        minimise(f)
        f.game.signal(signal.SIGCONT)
        where = "in the tray" if tray else "iconified"
        if tray:
            f.expect_in_tray("minimised in the fade-in")
        else:
            f.expect_iconified_not_hidden("minimised in the fade-in")
        if wait_for(lambda: f.desk.level(f.main) == 240, 3):
            f.report.log("ok: the fade-in still ends at 240 while " + where)
        else:
            f.report.fail("the fade-in ends at 240 while " + where, 240, f.desk.level(f.main))
        if tray:
            f.tray_icon()
            f.double_click_icon()
            f.expect_back("double-click on the tray icon", f.main)
        else:
            activate(f)
            f.expect_back("activated again", f.main)
        f.report.check("back at level 240", 240, f.desk.level(f.main))
        f.signal_end()
    return case



def minimised_before_map_seen(f, what, ask_for_map, settle=0.5, held_by_wm=False):
    """The window manager maps the main window and the player minimises it
    before the program has read the map. Held up that long on a loaded
    machine, the program used to ask for the front then, which the window
    manager answers by restoring the window: the minimise came undone. The
    window manager is held while the program asks for the map (ask_for_map,
    true once it has set that going; the request follows within settle
    seconds), the program while the window manager maps the window and
    iconifies it.

    held_by_wm: the minimise waits at the window manager instead, held again
    once it has mapped the window and given it the focus, while the program
    reads the map; the window manager carries it out only after the program
    has looked at the window and found it shown, so whatever the program
    asked for then comes after the minimise."""
    wm = next(p for p in f.session.procs if p.args[0] == "openbox")
    with Stopped(wm.pid):
        if not ask_for_map():
            return
        main = f.main
        time.sleep(settle)  # time to ask for the map, which waits for the window manager
        f.report.check(what + ": unmapped while the window manager is stopped", False, f.desk.viewable(main))
        f.game.signal(signal.SIGSTOP)
    if not wait_for(lambda: f.desk.viewable(main), 5):
        f.report.fail(what + ": the window manager maps the main window", "IsViewable", f.state_of(main))
        f.game.signal(signal.SIGCONT)
        return
    if held_by_wm:
        f.report.check(what + ": the window manager gives the window the focus with its map", True,
                       bool(wait_for(lambda: f.desk.has_input_focus(main), 3)))
        with Stopped(wm.pid):
            minimise(f)
            f.game.signal(signal.SIGCONT)
            time.sleep(settle)  # time to read the map and ask for whatever the program asks
            f.report.check(what + ": still shown while the minimise waits", True, f.desk.viewable(main))
        f.expect_iconified_not_hidden(what + ": minimised as the program read the map")
    else:
        minimise(f)
        wait_for(lambda: f.desk.wm_state(main) == 3, 3)
        f.game.signal(signal.SIGCONT)
        f.expect_iconified_not_hidden(what + ": minimised before the program saw the map")
    activate(f)
    f.expect_back("activated again", main)
    f.signal_end()


def minimised_around_first_map(row, held_by_wm):
    def case(f):
        f.begin(row)

        def start():
            f.start("minimise-held-by-wm" if held_by_wm else "minimise-before-map")
            return f.find_main()
        minimised_before_map_seen(f, "the first map", start, held_by_wm=held_by_wm)
    return case


def minimised_around_return(row, held_by_wm):
    def case(f):
        f.begin(row)
        icon = hidden_in_tray(f, "minimise-held-by-wm-on-return" if held_by_wm else "minimise-before-return")
        if not icon:
            return

        def destroy_icon():
            # The game comes back on screen once it sees its icon gone: it looks
            # every 500 ms.
            icon[0].destroy()
            f.desk.d.sync()
            return True
        minimised_before_map_seen(f, "back from the tray", destroy_icon, settle=1.5, held_by_wm=held_by_wm)
    return case


# A tray host that comes and goes under a running program: each step
# begins with the ones before it and leaves the program running.
def tray_host_appears(f):
    f.begin("4a a tray host that appears while the program runs")
    if not f.start_shown("tray-later"):
        return False
    f.session.start_tray()
    if f.tray_icon():
        f.report.log("ok: the icon docks in a tray host started later")
    else:
        f.report.fail("the icon docks in a tray host started later", "a vornal icon in trayer", "none")
    minimise(f)
    f.expect_in_tray("minimise with the new host")
    if f.double_click_icon():
        f.expect_back("double-click on the tray icon", f.main)
        f.report.check("back in the window manager's list", True,
                       bool(wait_for(lambda: f.desk.in_client_list(f.main), 3)))
    else:
        f.report.fail("the tray icon is there to double-click", "a vornal icon in trayer", "none")
        xdotool("windowmap", f.main.id)
    return True


def tray_host_vanishes(f):
    if not tray_host_appears(f):
        return False
    f.begin("4b the tray host vanishes while the program is hidden in it")
    help_ = f.open_help()
    if not help_:
        f.report.fail("Справка opens", "a shown window Справка", "none")
    minimise(f)
    f.expect_in_tray("minimise to the tray")
    if help_ and not wait_for(lambda: not f.desk.viewable(help_), 3):
        f.report.fail("Справка hides with the main window", "IsUnMapped", f.state_of(help_))
    f.session.stop_tray(signal.SIGKILL)
    f.expect_back("the tray host died", *[w for w in (f.main, help_) if w])
    f.report.check("the main window is back in the window manager's list", True,
                   bool(wait_for(lambda: f.desk.in_client_list(f.main), 3)))
    minimise(f)
    f.expect_iconified_not_hidden("minimise after the host died")
    activate(f)
    f.expect_back("activated again", f.main)
    return True


def tray_host_returns(f):
    if not tray_host_vanishes(f):
        return False
    f.begin("4c a tray host that returns")
    f.session.start_tray()
    if f.tray_icon():
        f.report.log("ok: the icon docks again")
        minimise(f)
        f.expect_in_tray("minimise with the host back")
        f.double_click_icon()
        f.expect_back("double-click on the tray icon", f.main)
    else:
        f.report.fail("the icon docks in the returning host", "a vornal icon in trayer", "none")
    return True


def back_with_an_ordinary_minimise(f, gone, minimised):
    """Once the tray icon is gone: the game is back on screen and in the
    window manager's list, and a minimise is an ordinary one that an
    activation undoes."""
    f.expect_back(gone, f.main)
    f.report.check("the main window is back in the window manager's list", True,
                   bool(wait_for(lambda: f.desk.in_client_list(f.main), 3)))
    minimise(f)
    f.expect_iconified_not_hidden(minimised)
    activate(f)
    f.expect_back("activated again", f.main)
    f.signal_end()


def hidden_in_tray(f, label):
    """Starts the program and minimises it into trayer: its docked icon, or
    None once that has failed."""
    if not f.start_shown(label):
        return None
    icon = f.tray_icon()
    if not icon:
        f.report.fail("the icon docks in the tray host", "a vornal icon in trayer", "none")
        return None
    minimise(f)
    f.expect_in_tray("minimise to the tray")
    return icon


def case_tray_icon_destroyed(f):
    f.begin("4d the icon window destroyed by another client while hidden in the tray")
    icon = hidden_in_tray(f, "icon-destroyed")
    if not icon:
        return
    icon[0].destroy()
    f.desk.d.sync()
    back_with_an_ordinary_minimise(f, "the icon window was destroyed", "minimise with no icon left")


def case_tray_bus_killed(f):
    f.begin("4e the session bus killed while hidden in a status-notifier host")
    # The status-notifier helpers need python3-dbus, which only this row uses.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
    import dbus
    from sni_item import host_ready, registered_item
    with SessionBus() as bus:
        client = dbus.SessionBus()
        f.session.spawn("watcher", ["status-notifier-watcher"])
        f.session.spawn("host", ["gtk-sni-tray-standalone", "--top", "--beginning", "--size", "32"])
        if not wait_for(lambda: host_ready(client), 15, 0.1):
            f.report.fail("a status-notifier host registered with the watcher", "one", "none")
            return
        if not f.start_shown("sni-bus-killed", bus=True):
            return

        def item():
            try:
                return registered_item(client)
            except dbus.DBusException:
                return None
        if not wait_for(item, 10, 0.1):
            f.report.fail("the game's item registered with the watcher", "one", "none")
            return
        minimise(f)
        f.expect_in_tray("minimise to the status-notifier host")
        bus.proc.kill()
        bus.proc.wait()
        back_with_an_ordinary_minimise(f, "the bus is gone", "minimise with no bus left")


def ended(step):
    """A step that leaves the program running, then SIGTERM ends it."""
    def case(f):
        if step(f):
            f.signal_end()
    return case


def case_sigterm_in_tray(f):
    f.begin("8c SIGTERM while hidden in the tray")
    if not f.start_shown("term-in-tray"):
        return
    if not f.tray_icon():
        f.report.fail("the icon docks in the tray host", "a vornal icon in trayer", "none")
    minimise(f)
    f.expect_in_tray("minimise to the tray")
    f.signal_end()


# Each window of the game and the menu keys (after Alt) that open it.
MENU_WINDOWS = [(FORM2, ("Down", "Right", "Return")), (FORM3, ("Down", "Right", "Down", "Return")),
                (ABOUT, ("Right", "Return"))]


def case_small_screen(f):
    sw, sh = f.desk.screen_size()
    desktop = "%dx%d" % (sw, sh) + ("" if f.desk.have_wm() else ", no window manager")
    f.begin("5 a screen smaller than the stored positions: " + desktop)
    if not f.start_shown("small"):
        return
    f.check_reachable("the main window", f.main)
    for title, keys in MENU_WINDOWS:
        f.menu_command(*keys)
        f.check_reachable(title, f.wait_shown(title))
    # Справка's button may lie below the screen's edge; the keyboard reaches
    # it: Tab moves along reset, Справка, track bar, and Space presses.
    for _ in range(4):
        f.focus(f.main)
        xdotool("key", "Tab", "space")
        if f.wait_shown(HELP, 1):
            break
    f.check_reachable(HELP, f.shown_titled(HELP))
    f.signal_end()


# Close requests at bad moments and in bursts: (row, case, how it starts,
# what is sent, with the program stopped meanwhile or not).
def sigterm(f):
    f.game.signal(signal.SIGTERM)


CLOSES = [
    ("term_in_fade", "6a SIGTERM during the fade-in", "fade-in", "SIGTERM in the fade-in", sigterm, True),
    ("wm_close_in_fade", "6b close by the window manager (Alt+F4) during the fade-in", "fade-in",
     "Alt+F4 in the fade-in", lambda f: f.alt_f4(1), True),
    ("double_close", "7a two close requests from the window manager at once", "shown", "two Alt+F4",
     lambda f: f.alt_f4(2), True),
    ("close_and_term", "7b a window manager close and SIGTERM at once", "shown", "Alt+F4 with SIGTERM",
     lambda f: (f.alt_f4(1), sigterm(f)), True),
    ("term_burst", "7c fifty SIGTERM in a burst", "shown", "50 SIGTERM",
     lambda f: [sigterm(f) for _ in range(50)], False),
    ("close_queue", "7d fifty Alt+F4 that arrive together", "shown", "50 queued Alt+F4",
     lambda f: f.alt_f4(50), True),
    ("close_burst", "7e fifty Alt+F4 in a burst", "shown", "50 Alt+F4", lambda f: f.alt_f4(50), False),
]


def closing(label, title, start, asked, send, stopped):
    def case(f):
        f.begin(title)
        if start == "fade-in":
            # Stopped already: what is sent waits for it to go on.
            if not f.start_stopped_in_fade_in(label):
                return
            send(f)
            since = time.monotonic()
            f.game.signal(signal.SIGCONT)
        else:
            if not f.start_shown(label):
                return
            if stopped:
                since = f.stop_cont(lambda: send(f))
            else:
                since = time.monotonic()
                send(f)
        f.expect_clean_end(asked, since)
    return case


def ended_by(signum):
    def case(f):
        f.begin("9 %s ends the program cleanly" % signum.name)
        if f.start_shown(signum.name.lower()):
            f.signal_end(signum)
    return case


def closed_descriptors(fds):
    def case(f):
        f.begin("10 descriptors %s closed at start, no XDG_RUNTIME_DIR, a link click with no browser"
                % " ".join(map(str, fds)))
        # Qt notes the missing runtime directory on stderr when it can.
        f.tolerated_err = "^QStandardPaths: XDG_RUNTIME_DIR not set"
        how = no_browser(f)
        if not f.start_shown("closed-" + "".join(map(str, fds)), env=how["env"],
                             unset=how["unset"] + ("XDG_RUNTIME_DIR",), close=fds):
            return
        for fd in fds:
            try:
                target = os.readlink("/proc/%d/fd/%d" % (f.game.pid, fd))
            except OSError:
                target = "closed"
            f.report.check("descriptor %d is /dev/null" % fd, "/dev/null", target)
        if f.click_link():
            f.expect_goes_on("after the link click")
        f.signal_end()
    return case


def case_link_no_opener(f):
    f.begin("11a a link click with no opener and no browser")
    if not f.start_shown("no-opener", **no_browser(f)):
        return
    if f.click_link():
        f.expect_goes_on("after the link click")
    f.signal_end()


def case_link_failing_opener(f):
    f.begin("11b a link click where the opener finds no browser")
    asked = make_failing_opener(os.path.join(f.tmp, "opener"))
    if not f.start_shown("failing-opener", env={"PATH": os.path.dirname(asked)}, unset=("BROWSER", "DEFAULT_BROWSER")):
        return
    f.click_link()
    if wait_for(lambda: os.path.exists(asked) and os.path.getsize(asked) > 0, 3):
        with open(asked) as a:
            text = a.read()
        f.report.check("the opener was asked for a web address", True,
                       bool(re.search(r"(?m)^https?://[^ ]+$", text)) or text)
    else:
        f.report.fail("the link click reaches the opener", "the opener started", "not started")
    f.expect_goes_on("after the link click")
    f.signal_end()


def case_link_double_click(f):
    f.begin("11c a double-click on the link starts the opener once, a click a second later again")
    asked = make_failing_opener(os.path.join(f.tmp, "opener"))
    if not f.start_shown("double-click-link", env={"PATH": os.path.dirname(asked)},
                         unset=("BROWSER", "DEFAULT_BROWSER")):
        return
    if not f.click_link():
        return

    def runs():
        try:
            with open(asked) as a:
                return len(a.read().splitlines())
        except OSError:
            return 0
    wait_for(lambda: runs() >= 1, 3)
    # The click that opened the window came first; wait out its half second.
    time.sleep(0.7)
    before = runs()
    xdotool("click", "--repeat", 2, "--delay", 80, 1)
    time.sleep(1)  # time for a second opener to show
    f.report.check("opener runs after a double-click", 1, runs() - before)
    xdotool("click", 1)
    wait_for(lambda: runs() - before >= 2, 3)
    f.report.check("opener runs after one more click a second later", 2, runs() - before)
    f.signal_end()


def case_broken_pipe(f):
    """As `vornal 2>&1 | true` with no runtime directory: Qt's note about it
    goes into a pipe nobody reads."""
    f.begin("10b stdout and stderr a pipe with no reader, no XDG_RUNTIME_DIR")
    if not f.start_shown("broken-pipe", unset=("XDG_RUNTIME_DIR",), broken_pipe=(1, 2)):
        if f.game.returncode is not None and f.game.returncode < 0:
            f.report.fail("the program runs on", "running", "killed by " + signal.Signals(-f.game.returncode).name)
        return
    f.expect_goes_on("with its output going nowhere")
    f.signal_end()


def case_full_pipe(f):
    """As `vornal 2>&1 | sleep 1d` once the pipe has filled: the program's
    own line (a scale it drops) and Qt's note on the missing runtime
    directory cannot be written, and are lost rather than waited for."""
    f.begin("10c stderr a full pipe nobody reads, a scale to drop, no XDG_RUNTIME_DIR")
    if f.start_shown("full-pipe", env={"QT_SCALE_FACTOR": "100"}, unset=("XDG_RUNTIME_DIR",), full_pipe=(2,)):
        f.expect_goes_on("with its stderr full")
        f.signal_end()


def ignored_at_start(signum, other):
    def case(f):
        f.begin("12 %s ignored at start stays ignored" % signum.name)
        if not f.start_shown("ignored-" + signum.name[3:], ignore=(signum,)):
            return
        f.report.check("%s is still ignored" % signum.name, "ignored", signal_state(f.game.pid, signum))
        f.report.check("SIGTERM is caught", "caught", signal_state(f.game.pid, signal.SIGTERM))
        f.report.check("%s, not ignored at start, is caught" % other.name, "caught", signal_state(f.game.pid, other))
        f.game.signal(signum)
        f.expect_goes_on("after " + signum.name)
        f.signal_end()
    return case


def case_handlers_first(f):
    """Follows the program's system calls from its start: its SIGTERM handler
    must come before the first socket it makes (the display, the session bus)
    and before its first thread, so no moment after main() begins is left to
    the default action. Then SIGTERM ends the traced program with code 0."""
    f.begin("13a the handlers are in place before any connection or thread")
    if subprocess.run(["strace", "-o", "/dev/null", "true"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        f.report.log("strace cannot trace here; not checked")
        return
    trace = os.path.join(f.tmp, "start.strace")
    asan = os.environ.get("ASAN_OPTIONS")
    # LeakSanitizer, in a sanitizer build, cannot work under a tracer.
    tracer = Game("strace", f.tmp, "traced", args=("-f", "-qq", "-o", trace, "-e",
                                                   "trace=rt_sigaction,socket,connect,clone,clone3", f.program),
                  env={"ASAN_OPTIONS": (asan + ":" if asan else "") + "detect_leaks=0"})

    def text():
        try:
            with open(trace) as t:
                return t.read()
        except OSError:
            return ""
    # Until the program has connected to the display, so the order is settled.
    if not wait_for(lambda: "connect(" in text(), 10):
        f.report.fail("the traced program starts", "a connection to the display", "none in 10 s")
        tracer.kill()
        return
    calls = []
    handler = None
    for line in text().splitlines():
        m = re.match(r"^(\d+) +(rt_sigaction\(SIGTERM, \{sa_handler=0x|socket\(|connect\(|clone3?\()", line)
        if not m:
            continue
        name = m.group(2).split("(")[0]
        if name == "rt_sigaction" and handler is None:
            handler = int(m.group(1))
        if not calls or calls[-1] != name:
            calls.append(name)
    f.report.check("the first of these calls", ["rt_sigaction", "socket"], calls[:2])
    if handler:
        os.kill(handler, signal.SIGTERM)
    rc = tracer.wait(EXIT_BOUND)
    if rc is None:
        f.report.fail("the traced program ends after SIGTERM", "exit within %d s" % EXIT_BOUND, "still running")
        if handler:
            try:
                os.kill(handler, signal.SIGKILL)
            except OSError:
                pass
        tracer.kill()
    else:
        f.report.check("exit code of the traced program after SIGTERM", 0, rc)
    f.report.check("the traced program printed nothing", "", (tracer.output("out") + tracer.output("err"))[:2000])


def early_sigterm(delay):
    """A SIGTERM sent the moment main() has the handlers in place, or a little
    later (before the application object, the windows, the first frame),
    ends the program at once with code 0."""
    def case(f):
        f.begin("13b SIGTERM %ss after the handlers are in place" % delay)
        caught = False
        for attempt in (1, 2, 3):
            game = f.start("early-term-%s" % delay)
            deadline = time.monotonic() + 5
            while not handlers_installed(game, f.program) and time.monotonic() < deadline and game.running():
                pass
            caught = handlers_installed(game, f.program)
            if caught:
                break
            f.kill()
        if not caught:
            f.report.fail("the program takes SIGTERM over", "the handlers in place", "not in three tries")
            return
        if delay:
            time.sleep(delay)  # the moment to hit, not a wait for something
        game.signal(signal.SIGTERM)
        since = time.monotonic()
        f.report.log("SIGTERM %d ms after the start" % ((since - game.started) * 1000))
        rc = game.wait(EXIT_BOUND)
        if rc is None:
            f.report.fail("the program ends after an early SIGTERM", "exit within %d s" % EXIT_BOUND, "still running")
            f.kill()
            return
        f.report.check("exit code after an early SIGTERM (%d ms)" % ((time.monotonic() - since) * 1000), 0, rc)
        f.report.check("no window of the program is left", [],
                       [w.id for w in f.desk.tree() if f.desk.title(w) == MAIN])
        f.check_silent()
    return case


def size_at_scale_1(f):
    """The main window's client size with no scale set, to compare with."""
    f.begin("14 the main window at scale 1")
    if not f.start_shown("scale-reference"):
        return None
    ref = f.desk.client(f.main)[2:]
    f.signal_end()
    return ref


# --- Something the program waits on stops answering ---------------------------
class Stopped:
    """A process of this test's own desktop stopped with SIGSTOP while the
    block runs, and let go on however the block ends."""

    def __init__(self, pid):
        self.pid = pid

    def __enter__(self):
        os.kill(self.pid, signal.SIGSTOP)
        return self

    def __exit__(self, *exc):
        try:
            os.kill(self.pid, signal.SIGCONT)
        except OSError:
            pass
        return False


def children(pid):
    """The child processes of one this test started."""
    found = []
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, task)) as c:
                found += [int(n) for n in c.read().split()]
    except OSError:
        pass
    return found


def expect_ends_within(f, seconds, since, asked):
    """A program that cannot answer the ordinary way still ends: with code 0
    or killed by the very signal it was sent."""
    rc = f.game.wait(max(0.1, seconds - (time.monotonic() - since)))
    if rc is None:
        f.report.fail("the program ends after " + asked, "exit within %d s" % seconds, "still running")
        f.kill()
        return
    took = (time.monotonic() - since) * 1000
    f.report.check("how the program ended after %s (%d ms)" % (asked, took), True, rc in (0, -signal.SIGTERM) or rc)


def case_x_server_stopped(f):
    f.begin("16a the X server stops answering: SIGTERM still ends the program")
    if not f.start_shown("x-stopped"):
        return
    xvfb = next(p for p in f.session.procs if p.args[0] == "Xvfb")
    with Stopped(xvfb.pid):
        since = time.monotonic()
        f.game.signal(signal.SIGTERM)
        expect_ends_within(f, 5, since, "SIGTERM with the X server stopped")


def x_stopped_around_the_close(moment):
    """SIGTERM, then the X server stops at a moment of the close: 30 ms
    after an Alt+F4 that came 10 ms before the SIGTERM, once the fade-out
    is under way, or once it is over and the window hidden. The program
    still ends within its deadline."""
    def case(f):
        f.begin("16a the X server stops %s: SIGTERM still ends the program" % moment.replace("_", " "))
        if not f.start_shown("x-stopped-" + moment):
            return
        xvfb = next(p for p in f.session.procs if p.args[0] == "Xvfb")
        main = f.main
        if moment == "after_alt_f4":
            f.alt_f4(1)
            time.sleep(0.01)
        since = time.monotonic()
        f.game.signal(signal.SIGTERM)
        if moment == "after_alt_f4":
            time.sleep(0.03)
        elif moment == "in_the_fade_out":
            if not wait_for(lambda: f.desk.level(main) in range(200), 3, 0):
                f.report.fail("the fade-out begins", "a level below 200", f.desk.level(main))
        elif not wait_for(lambda: not f.desk.viewable(main), 3, 0):
            f.report.fail("the fade-out ends with the window hidden", "IsUnMapped", f.desk.map_state(main))
        if not f.game.running():
            f.report.log("the program ended before the X server could be stopped")
        with Stopped(xvfb.pid):
            expect_ends_within(f, 5, since, "SIGTERM with the X server stopped " + moment.replace("_", " "))
    return case


def bus_stopped_from_start(accessibility):
    """A session bus, or the accessibility bus beside it, that takes
    connections but never answers, from before the program starts."""
    def term_with_stopped(f, pid, which):
        with Stopped(pid):
            game = f.start(which + "-bus-stopped", bus=True, env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
            deadline = time.monotonic() + 5
            while not handlers_installed(game, f.program) and time.monotonic() < deadline:
                time.sleep(0.01)
            # Long enough to be waiting on the bus, wherever it first asks.
            time.sleep(1.5)
            since = time.monotonic()
            game.signal(signal.SIGTERM)
            expect_ends_within(f, 5, since, "SIGTERM with the %s bus stopped" % which)

    def case(f):
        which = "accessibility" if accessibility else "session"
        f.begin("16b the %s bus stopped from the start: SIGTERM still ends the program" % which)
        with SessionBus() as bus:
            if not accessibility:
                term_with_stopped(f, bus.proc.pid, which)
                return
            with AccessibilityBus() as a11y:
                # The launcher's own bus daemon, which a busy machine may start a little late.
                daemons = wait_for(lambda: children(a11y.proc.pid), 5)
                if daemons:
                    term_with_stopped(f, daemons[0], which)
                else:
                    f.report.fail("the accessibility bus has a daemon", "a child of at-spi-bus-launcher", "none")
    return case


def first_window_bus_mute(how):
    """The session bus takes the connection and never answers from before
    the start: its daemon stopped, or a socket nobody serves. The window
    still comes within the bound, plays, and ends on SIGTERM."""
    def shown_without_an_answer(f, label, **start):
        since = time.monotonic()
        f.start(label, **start)
        if not wait_for(lambda: f.desk.titled(f.game.pid, MAIN), 5, 0.01):
            f.report.fail("the main window with the bus mute", "a window titled %s within 5 s" % MAIN,
                          "none" if f.game.running() else "the program ended")
            return
        f.main = f.desk.titled(f.game.pid, MAIN)
        f.report.log("ok: the main window %d ms after the start" % ((time.monotonic() - since) * 1000))
        f.expect_goes_on("with the bus mute")
        f.signal_end()

    def case(f):
        f.begin("16d the session bus %s from the start: the window comes all the same" % how.replace("_", " "))
        if how == "stopped":
            with SessionBus() as bus, Stopped(bus.proc.pid):
                shown_without_an_answer(f, "bus-stopped-window", bus=True)
            return
        path = os.path.join(f.tmp, "mute-bus")
        mute = socket.socket(socket.AF_UNIX)
        mute.bind(path)
        mute.listen(8)
        try:
            shown_without_an_answer(f, "bus-mute-window", env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + path})
        finally:
            mute.close()
    return case


def case_tray_click_bus_stopped(f):
    """The player's way back from the X11 tray and a command after it do not
    wait on a session bus that has stopped answering."""
    f.begin("16c the session bus stopped while hidden in the tray: a click still brings the window back")
    with SessionBus() as bus:
        if not f.start_shown("tray-bus-stopped", bus=True):
            return
        if not f.tray_icon():
            f.report.fail("the icon docks in the tray host", "a vornal icon in trayer", "none")
            return
        minimise(f)
        f.expect_in_tray("minimise to the tray")
        with Stopped(bus.proc.pid):
            since = time.monotonic()
            f.double_click_icon()
            if wait_for(lambda: f.desk.viewable(f.main), 2):
                f.report.log("ok: back from the tray in %d ms" % ((time.monotonic() - since) * 1000))
            else:
                f.report.fail("back from the tray with the bus stopped", "IsViewable within 2 s", f.state_of(f.main))
            since = time.monotonic()
            f.menu_command("Down", "Right", "Return")
            if f.wait_shown(FORM2, 2):
                f.report.log("ok: %s opens in %d ms" % (FORM2, (time.monotonic() - since) * 1000))
            else:
                f.report.fail(FORM2 + " opens with the bus stopped", "shown within 2 s", "not shown")
        f.signal_end()


# Scales the program drops, by row: the variables to set, an Xft.dpi for the
# X resources, the scale the windows then have, and the source the one line
# on stderr names ("" for none).
SCALES_DROPPED = [
    ("minus_1", {"QT_SCALE_FACTOR": "-1"}, None, 1, "QT_SCALE_FACTOR"),
    ("0", {"QT_SCALE_FACTOR": "0"}, None, 1, "QT_SCALE_FACTOR"),
    ("100", {"QT_SCALE_FACTOR": "100"}, None, 1, "QT_SCALE_FACTOR"),
    ("abc", {"QT_SCALE_FACTOR": "abc"}, None, 1, "QT_SCALE_FACTOR"),
    ("9", {"QT_SCALE_FACTOR": "9"}, None, 1, "QT_SCALE_FACTOR"),
    ("blank", {"QT_SCALE_FACTOR": " "}, None, 1, ""),
    ("0_001", {"QT_SCALE_FACTOR": "0.001"}, None, 1, "QT_SCALE_FACTOR"),
    ("screens_9", {"QT_SCREEN_SCALE_FACTORS": "9"}, None, 1, "QT_SCREEN_SCALE_FACTORS"),
    ("screens_100", {"QT_SCREEN_SCALE_FACTORS": "100"}, None, 1, "QT_SCREEN_SCALE_FACTORS"),
    ("font_dpi_10000", {"QT_FONT_DPI": "10000"}, None, 1, "QT_FONT_DPI"),
    ("xft_dpi_10000", {}, "10000", 1, "Xft.dpi"),
    ("xft_dpi_1", {}, "1", 1, "Xft.dpi"),
    # Each usable alone, not together: the extra factor goes.
    ("product_0_36", {"QT_SCALE_FACTOR": "0.6", "QT_SCREEN_SCALE_FACTORS": "0.6"}, None, 0.6, "QT_SCALE_FACTOR"),
]


def set_xft_dpi(value):
    """The desktop's X resources say Xft.dpi, as a desktop's settings daemon would."""
    subprocess.run(["xrdb", "-nocpp", "-merge"], input=("Xft.dpi: %s\n" % value).encode(), check=True)


def scale_dropped(env, xft, scale, named):
    def case(f):
        ref = size_at_scale_1(f)
        if ref is None:
            return
        what = " ".join("%s='%s'" % kv for kv in env.items()) + (" Xft.dpi: %s" % xft if xft else "")
        f.begin("14 %s: the scale %s is used" % (what, scale))
        if named:
            value = env.get(named, xft)
            f.expected_err = "^vornal: %s=%s .*%s=%s ignored: the scale must be from 0.5 to 8$" % (
                re.escape(named), re.escape(value), re.escape(named), re.escape(value))
        if xft:
            set_xft_dpi(xft)
        if not f.start_shown("scale-" + "-".join(env.values()) + (xft or ""), env=env):
            return
        cw, ch = f.desk.client(f.main)[2:]
        # Qt rounds each side on its own.
        if abs(cw - ref[0] * scale) <= 2 and abs(ch - ref[1] * scale) <= 2:
            f.report.log("ok: the main window at scale %s: %dx%d" % (scale, cw, ch))
        else:
            f.report.fail("the main window at scale %s" % scale, "about %dx%d" % (ref[0] * scale, ref[1] * scale),
                          "%dx%d" % (cw, ch))
        # Every window opens where the player can reach it, its menu painted on the way.
        for title, keys in MENU_WINDOWS:
            f.menu_command(*keys)
            f.check_reachable(title, f.wait_shown(title))
        f.signal_end()
    return case


class XSettings:
    """Debian's XSETTINGS manager, xsettingsd, on the desktop, its Xft/DPI
    set as a desktop's settings panel sets it (the DPI times 1024)."""

    def __init__(self, f, dpi):
        self.f = f
        self.conf = os.path.join(f.tmp, "xsettingsd.conf")
        self.write(dpi)
        self.proc = f.session.spawn("xsettingsd", ["xsettingsd", "-c", self.conf])
        if not wait_for(lambda: self.settings() is not None, 10, 0.02):
            raise RuntimeError("xsettingsd did not come up: " + f.session.log("xsettingsd"))

    def write(self, dpi):
        with open(self.conf, "w") as c:
            c.write("Xft/DPI %d\n" % (dpi * 1024))

    def settings(self):
        d = self.f.desk.d
        owner = d.get_selection_owner(d.intern_atom("_XSETTINGS_S0"))
        if not owner:
            return None
        prop = owner.get_full_property(d.intern_atom("_XSETTINGS_SETTINGS"), 0)
        return bytes(prop.value) if prop else None

    def set_dpi(self, dpi):
        """A new DPI while the program runs; back once the manager has published it."""
        before = self.settings()
        self.write(dpi)
        self.proc.send_signal(signal.SIGHUP)
        if not wait_for(lambda: self.settings() != before, 5, 0.02):
            raise RuntimeError("xsettingsd did not publish Xft/DPI %d" % dpi)


def xsettings_dpi_at_start(dpi):
    def case(f):
        ref = size_at_scale_1(f)
        if ref is None:
            return
        f.begin("14 Xft/DPI %d from the XSETTINGS manager at the start: the scale 1 is used" % dpi)
        f.expected_err = "^vornal: Xft/DPI=%d .*Xft/DPI=%d ignored: the scale must be from 0.5 to 8$" % (dpi, dpi)
        XSettings(f, dpi)
        if not f.start_shown("xsettings-%d" % dpi):
            return
        f.report.check("the main window at scale 1", ref, tuple(f.desk.client(f.main)[2:]))
        f.signal_end()
    return case


def case_xsettings_dpi_while_running(f):
    """The manager's DPI changes under the running program: one it cannot
    be drawn at is dropped, a usable one after it is followed."""
    ref = size_at_scale_1(f)
    if ref is None:
        return
    f.begin("14 Xft/DPI from the XSETTINGS manager changes while the program runs")
    f.expected_err = "^vornal: Xft/DPI=10000 .*Xft/DPI=10000 ignored: the scale must be from 0.5 to 8$"
    xsettings = XSettings(f, 96)
    if not f.start_shown("xsettings-change"):
        return
    xsettings.set_dpi(10000)
    time.sleep(0.5)  # time for a wrong resize to show
    f.report.check("Xft/DPI 10000: the main window stays at scale 1", ref, tuple(f.desk.client(f.main)[2:]))
    xsettings.set_dpi(192)
    doubled = (ref[0] * 2, ref[1] * 2)
    if wait_for(lambda: tuple(f.desk.client(f.main)[2:]) == doubled, 5):
        f.report.log("ok: Xft/DPI 192 after it: the main window at scale 2")
    else:
        f.report.fail("Xft/DPI 192 after it: the main window at scale 2", doubled, tuple(f.desk.client(f.main)[2:]))
    f.signal_end()


def case_scale_kept(f):
    ref = size_at_scale_1(f)
    if ref is None:
        return
    f.begin("14 QT_SCALE_FACTOR=1.5 is kept")
    if not f.start_shown("scale1.5", env={"QT_SCALE_FACTOR": "1.5"}):
        return
    cw, ch = f.desk.client(f.main)[2:]
    # Qt rounds each side on its own.
    if abs(cw * 2 - ref[0] * 3) <= 2 and abs(ch * 2 - ref[1] * 3) <= 2:
        f.report.log("ok: the main window at scale 1.5: %dx%d" % (cw, ch))
    else:
        f.report.fail("the main window at scale 1.5", "about %dx%d" % (ref[0] * 3 // 2, ref[1] * 3 // 2),
                      "%dx%d" % (cw, ch))
    f.signal_end()


# No desktop to show on: (row, variables to set, to unset, what the line says
# in Russian, in English). In the texts {d} is a display with no server,
# {runtime} a runtime directory and {dead} the socket a compositor that is
# gone left behind in it, wayland-dead.
NO_DISPLAY = [
    ("nothing_set", {}, ("DISPLAY", "WAYLAND_DISPLAY"), "DISPLAY не задан, WAYLAND_DISPLAY не задан",
     "DISPLAY is not set, WAYLAND_DISPLAY is not set"),
    ("x_unreachable", {"DISPLAY": "{d}"}, ("WAYLAND_DISPLAY",), "DISPLAY={d} недоступен, WAYLAND_DISPLAY не задан",
     "DISPLAY={d} cannot be reached, WAYLAND_DISPLAY is not set"),
    ("wayland_dead_socket", {"XDG_RUNTIME_DIR": "{runtime}", "WAYLAND_DISPLAY": "wayland-dead"}, ("DISPLAY",),
     "DISPLAY не задан, WAYLAND_DISPLAY=wayland-dead недоступен",
     "DISPLAY is not set, WAYLAND_DISPLAY=wayland-dead cannot be reached"),
    ("wayland_no_socket", {"XDG_RUNTIME_DIR": "{runtime}", "WAYLAND_DISPLAY": "wayland-none"}, ("DISPLAY",),
     "DISPLAY не задан, WAYLAND_DISPLAY=wayland-none недоступен",
     "DISPLAY is not set, WAYLAND_DISPLAY=wayland-none cannot be reached"),
    ("wayland_no_runtime_dir", {"WAYLAND_DISPLAY": "wayland-0"}, ("DISPLAY", "XDG_RUNTIME_DIR"),
     "DISPLAY не задан, WAYLAND_DISPLAY=wayland-0 недоступен",
     "DISPLAY is not set, WAYLAND_DISPLAY=wayland-0 cannot be reached"),
    ("both_unreachable", {"DISPLAY": "{d}", "WAYLAND_DISPLAY": "{dead}"}, (),
     "DISPLAY={d} недоступен, WAYLAND_DISPLAY={dead} недоступен",
     "DISPLAY={d} cannot be reached, WAYLAND_DISPLAY={dead} cannot be reached"),
    ("session_type_wayland", {"XDG_RUNTIME_DIR": "{runtime}", "XDG_SESSION_TYPE": "wayland"},
     ("DISPLAY", "WAYLAND_DISPLAY"), "DISPLAY не задан, WAYLAND_DISPLAY не задан",
     "DISPLAY is not set, WAYLAND_DISPLAY is not set"),
    ("xcb_forced", {"QT_QPA_PLATFORM": "xcb", "WAYLAND_DISPLAY": "wayland-dead", "XDG_RUNTIME_DIR": "{runtime}"},
     ("DISPLAY",), "DISPLAY не задан", "DISPLAY is not set"),
    ("wayland_forced", {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-dead",
                        "XDG_RUNTIME_DIR": "{runtime}"}, (),
     "WAYLAND_DISPLAY=wayland-dead недоступен", "WAYLAND_DISPLAY=wayland-dead cannot be reached"),
]


def dead_wayland(f):
    """A runtime directory that holds the socket of a compositor that is
    gone, and a display number no server answers on."""
    n = 600
    while os.path.exists("/tmp/.X11-unix/X%d" % n):
        n += 1
    runtime = os.path.join(f.tmp, "runtime")
    os.mkdir(runtime, 0o700)
    socket.socket(socket.AF_UNIX).bind(os.path.join(runtime, "wayland-dead"))
    return {"d": ":%d" % n, "runtime": runtime, "dead": os.path.join(runtime, "wayland-dead")}


def no_display(row, env, unset, russian, english):
    def case(f):
        places = dead_wayland(f)
        env_ = {k: v.format(**places) for k, v in env.items()}
        russian_, english_ = russian.format(**places), english.format(**places)
        words = ["-u " + u for u in unset] + ["%s=%s" % kv for kv in env_.items()]
        f.begin("15 no desktop to show on: " + " ".join(words))
        f.expected_err = "^vornal: нужен графический рабочий стол; %s / needs a graphical desktop; %s$" % (
            re.escape(russian_), re.escape(english_))
        game = f.start("no-display", env=env_, unset=unset)
        rc = game.wait(5)
        if rc is None:
            f.report.fail("the program ends at once", "exit within 5 s", "still running")
            f.kill()
            return
        f.report.check("exit code", 1, rc)
        f.check_silent()
    return case


def case_dead_wayland_beside_x(f):
    runtime = dead_wayland(f)["runtime"]
    f.begin("15 a dead Wayland socket beside a working X display")
    if f.start_shown("dead-wayland", env={"XDG_RUNTIME_DIR": runtime, "WAYLAND_DISPLAY": "wayland-dead"}):
        f.signal_end()


# Hostile starts: (row, what the row does, how the program starts: env,
# limits {resource: (soft, hard)} as `ulimit` sets them, whether it runs as a
# user of its own; the one line it prints (a regex, None for none); whether
# it plays, else it ends at once with code 1). {display} is the desktop's
# display. A limit given as soft alone leaves the hard one as it is, and the
# program raises the soft one.
KIB = 1024
LIMITED = {"n": resource.RLIMIT_NOFILE, "s": resource.RLIMIT_STACK, "v": resource.RLIMIT_AS,
           "u": resource.RLIMIT_NPROC}


def ulimit(option, value, soft_only=False):
    """What `ulimit -OPTION VALUE` (both limits) or `ulimit -SOPTION VALUE` sets."""
    which = LIMITED[option]
    value = value * KIB if option in "sv" else value
    return {which: (value, resource.getrlimit(which)[1] if soft_only else value)}


def limit_line(russian, english, option, value, floor):
    return r"^vornal: %s \(ulimit -%s %d, нужно не меньше %d\) / %s \(ulimit -%s %d, at least %d needed\)$" % (
        russian, option, value, floor, english, option, value, floor)


PLATFORMS_THERE = r"eglfs, .*offscreen, .*xcb"
HOSTILE_STARTS = [
    ("platform_junk", "QT_QPA_PLATFORM=junk", dict(env={"QT_QPA_PLATFORM": "junk"}),
     r"^vornal: QT_QPA_PLATFORM=junk: нет такого модуля Qt; есть: %s / QT_QPA_PLATFORM=junk: no such Qt platform "
     r"plugin; there are: %s$" % (PLATFORMS_THERE, PLATFORMS_THERE), False),
    ("platform_no_name", "QT_QPA_PLATFORM=';;'", dict(env={"QT_QPA_PLATFORM": ";;"}),
     r"^vornal: QT_QPA_PLATFORM=;; не называет модуля Qt, не учитывается / QT_QPA_PLATFORM=;; names no Qt "
     r"platform plugin, ignored$", True),
    ("platform_blank", "QT_QPA_PLATFORM=' '", dict(env={"QT_QPA_PLATFORM": " "}), None, True),
    ("no_such_screen", "DISPLAY=:N.7", dict(env={"DISPLAY": "{display}.7"}),
     r"^vornal: DISPLAY={display}\.7: на этом дисплее нет такого экрана / DISPLAY={display}\.7: the display has "
     r"no such screen$", False),
    ("descriptors_8", "ulimit -n 8", dict(limits=ulimit("n", 8)),
     limit_line("слишком мало файловых дескрипторов", "too few file descriptors", "n", 8, 32), False),
    ("descriptors_5", "ulimit -n 5", dict(limits=ulimit("n", 5)),
     limit_line("слишком мало файловых дескрипторов", "too few file descriptors", "n", 5, 32), False),
    ("descriptors_8_soft", "ulimit -Sn 8", dict(limits=ulimit("n", 8, soft_only=True)), None, True),
    ("stack_64k", "ulimit -s 64", dict(limits=ulimit("s", 64)),
     limit_line("слишком маленький стек", "too small a stack", "s", 64, 512), False),
    ("stack_64k_soft", "ulimit -Ss 64", dict(limits=ulimit("s", 64, soft_only=True)), None, True),
    # The kernel holds only other users than root to it: the program runs as
    # a user that has no process yet, so the limit 2 leaves room for one thread.
    ("threads_2", "ulimit -u 2, as a user of its own", dict(limits=ulimit("u", 2), user=True),
     r"^vornal: слишком мало процессов \(ulimit -u 2, у пользователя их уже 1, игре нужно ещё 5\) / too few "
     r"processes \(ulimit -u 2, the user has 1 already, the game needs 5 more\)$", False),
]
# A sanitizer's program cannot start under an address space limit at all.
HOSTILE_STARTS_UNSANITIZED = [
    ("address_space_100m", "ulimit -v 100M", dict(limits=ulimit("v", 100 * 1024)),
     limit_line("слишком мало адресного пространства", "too little address space", "v", 102400, 262144), False),
    ("address_space_100m_soft", "ulimit -Sv 100M", dict(limits=ulimit("v", 100 * 1024, soft_only=True)), None,
     True),
]


def idle_uid():
    """A user id no process runs as: RLIMIT_NPROC counts the user's tasks."""
    used = set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            used.add(os.stat("/proc/" + pid).st_uid)
        except OSError:
            pass
    return next(uid for uid in range(61000, 65000) if uid not in used)


def hostile_start(what, how, line, plays):
    def case(f):
        f.begin("17 a hostile start, %s: %s" % (what, "the game plays" if plays else "one line and exit code 1"))
        display = os.environ["DISPLAY"]
        how_ = dict(how)
        how_["env"] = {k: v.format(display=display) for k, v in how.get("env", {}).items()}
        if how.get("user"):
            how_["user"] = idle_uid()
        # LeakSanitizer needs descriptors of its own when the program ends.
        if "limits" in how and os.environ.get("ASAN_OPTIONS"):
            how_["env"]["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":detect_leaks=0"
        f.expected_err = line.replace("{display}", re.escape(display)) if line else None
        if plays:
            if f.start_shown(what.replace(" ", "-"), **how_):
                f.expect_goes_on("a start with " + what)
                f.signal_end()
            return
        own, folder = f.program, None
        if how.get("user"):
            # The user of its own may not reach the build tree (a clone
            # under /root): a copy it can run, in a folder anyone may read.
            folder = tempfile.mkdtemp(prefix="vornal-other-user.")
            os.chmod(folder, 0o755)
            f.program = shutil.copy2(own, os.path.join(folder, os.path.basename(own)))
        try:
            game = f.start(what.replace(" ", "-"), **how_)
        finally:
            f.program = own
        rc = game.wait(5)
        if rc is None:
            f.report.fail("the program ends at once", "exit within 5 s", "still running")
            f.kill()
            return
        if rc < 0:
            f.report.fail("exit code", 1, "killed by signal " + signal.Signals(-rc).name)
        else:
            f.report.check("exit code", 1, rc)
        f.check_silent()
        if folder:
            shutil.rmtree(folder, ignore_errors=True)
    return case


def legacy_title(desk, win):
    """WM_NAME as an older tool reads it: COMPOUND_TEXT (ASCII, with the
    right halves of Latin-1 and ISO 8859-5) or STRING (Latin-1) decoded;
    None when absent, or when the bytes do not decode."""
    d = desk.d
    prop = win.get_full_property(d.intern_atom("WM_NAME"), X.AnyPropertyType)
    if prop is None:
        return None
    data = bytes(prop.value) if not isinstance(prop.value, str) else prop.value.encode("latin-1")
    if prop.property_type == d.intern_atom("STRING"):
        return data.decode("latin-1")
    if prop.property_type != d.intern_atom("COMPOUND_TEXT"):
        return "(typed %s)" % d.get_atom_name(prop.property_type)
    text, right, i = "", "latin-1", 0
    while i < len(data):
        if data[i:i + 3] in (b"\x1b-A", b"\x1b-L"):
            right = "latin-1" if data[i + 2] == ord("A") else "iso8859-5"
            i += 3
        elif data[i] == 0x1b:
            return "(an escape this does not read: %r)" % data[i:i + 4]
        else:
            text += chr(data[i]) if data[i] < 0x80 else bytes([data[i]]).decode(right)
            i += 1
    return text


def case_title_in_c_locale(f):
    """Under a locale that is not UTF-8 the legacy title is the title, or
    absent; never UTF-8 bytes that read as Latin-1."""
    f.begin("18 LC_ALL=C: WM_NAME of the windows is their title, or absent")
    f.tolerated_err = r"^QStandardPaths: "
    if not f.start_shown("c-locale", env={"LC_ALL": "C"}):
        return
    f.menu_command("Down", "Right", "Return")
    for title, win in ((MAIN, f.main), (FORM2, f.wait_shown(FORM2))):
        if win is None:
            f.report.fail(title + " opens", "shown", "not shown")
            continue
        seen = legacy_title(f.desk, win)
        if seen is None:
            f.report.log("ok: %s has no WM_NAME" % title)
        else:
            f.report.check("WM_NAME of " + title, title, seen)
    f.signal_end()


# The desktops the cases run on.
BARE = {}
WM_ONLY = {"wm": True}
NO_TRAY = {"wm": True, "compositor": True}
FULL = {"wm": True, "compositor": True, "tray": True}

ROWS = [
    # row: (desktop, case)
    ("no_wm", BARE, case_no_wm),
    ("no_compositor", WM_ONLY, case_no_compositor),
    ("tray_none_minimise", NO_TRAY, case_no_tray_host),
    ("tray_none_minimise_in_fade_in", NO_TRAY, minimised_in_fade_in(tray=False)),
    ("tray_none_minimise_before_map_seen", NO_TRAY,
     minimised_around_first_map("8c minimise before the program has seen its window mapped", held_by_wm=False)),
    ("tray_none_minimise_held_by_wm", NO_TRAY,
     minimised_around_first_map("8e minimise carried out after the program has seen its window mapped",
                                held_by_wm=True)),
    ("tray_host_appears", NO_TRAY, ended(tray_host_appears)),
    ("tray_host_vanishes", NO_TRAY, ended(tray_host_vanishes)),
    ("tray_host_returns", NO_TRAY, ended(tray_host_returns)),
    ("tray_minimise_in_fade_in", FULL, minimised_in_fade_in(tray=True)),
    ("tray_sigterm_while_hidden", FULL, case_sigterm_in_tray),
    ("tray_icon_destroyed", FULL, case_tray_icon_destroyed),
    ("tray_icon_destroyed_minimise_before_map_seen", FULL,
     minimised_around_return("8d minimise before the program has seen its window back from the tray",
                             held_by_wm=False)),
    ("tray_icon_destroyed_minimise_held_by_wm", FULL,
     minimised_around_return("8f minimise carried out after the program has seen its window back from the tray",
                             held_by_wm=True)),
    ("tray_sni_bus_killed", WM_ONLY, case_tray_bus_killed),
] + [
    ("closing_" + label, NO_TRAY, closing(label.replace("_", "-"), *rest)) for label, *rest in CLOSES
] + [
    ("closing_" + s.name.lower(), NO_TRAY, ended_by(s)) for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
] + [
    ("small_640x480", dict(FULL, size="640x480"), case_small_screen),
    ("small_400x300", dict(FULL, size="400x300"), case_small_screen),
    ("small_400x300_no_wm", {"size": "400x300"}, case_small_screen),
] + [
    ("descriptors_closed_" + "".join(map(str, fds)), NO_TRAY, closed_descriptors(fds))
    for fds in ((0,), (1,), (2,), (0, 1, 2))
] + [
    ("link_no_opener", NO_TRAY, case_link_no_opener),
    ("link_failing_opener", NO_TRAY, case_link_failing_opener),
    ("link_double_click", NO_TRAY, case_link_double_click),
    ("descriptors_broken_pipe", NO_TRAY, case_broken_pipe),
    ("descriptors_stderr_full_pipe", NO_TRAY, case_full_pipe),
    ("signals_sighup_ignored", NO_TRAY, ignored_at_start(signal.SIGHUP, signal.SIGINT)),
    ("signals_sigint_ignored", NO_TRAY, ignored_at_start(signal.SIGINT, signal.SIGHUP)),
    ("signals_handlers_first", NO_TRAY, case_handlers_first),
] + [
    ("signals_early_term_%dms" % round(delay * 1000), NO_TRAY, early_sigterm(delay)) for delay in (0, 0.003, 0.01)
] + [
    ("hang_x_server_stopped", NO_TRAY, case_x_server_stopped),
] + [
    ("hang_x_server_stopped_" + moment, NO_TRAY, x_stopped_around_the_close(moment))
    for moment in ("after_alt_f4", "in_the_fade_out", "after_the_fade_out")
] + [
    ("hang_session_bus_stopped", NO_TRAY, bus_stopped_from_start(accessibility=False)),
    ("hang_accessibility_bus_stopped", NO_TRAY, bus_stopped_from_start(accessibility=True)),
    ("hang_tray_click_bus_stopped", FULL, case_tray_click_bus_stopped),
    ("hang_session_bus_stopped_first_window", NO_TRAY, first_window_bus_mute("stopped")),
    ("hang_session_bus_mute_socket_first_window", NO_TRAY, first_window_bus_mute("mute_socket")),
] + [
    ("scale_dropped_" + row, NO_TRAY, scale_dropped(*rest)) for row, *rest in SCALES_DROPPED
] + [
    ("scale_1_5_kept", NO_TRAY, case_scale_kept),
    ("scale_dropped_xsettings_dpi_1000", NO_TRAY, xsettings_dpi_at_start(1000)),
    ("scale_dropped_xsettings_dpi_10000", NO_TRAY, xsettings_dpi_at_start(10000)),
    ("scale_xsettings_dpi_while_running", NO_TRAY, case_xsettings_dpi_while_running),
] + [
    ("no_display_" + row[0], BARE, no_display(*row)) for row in NO_DISPLAY
] + [
    ("no_display_dead_wayland_beside_x", BARE, case_dead_wayland_beside_x),
] + [
    ("hostile_start_" + row, BARE, hostile_start(*rest)) for row, *rest in HOSTILE_STARTS
] + [
    ("title_in_c_locale", BARE, case_title_in_c_locale),
]
UNSANITIZED_ROWS = [
    ("hostile_start_" + row, BARE, hostile_start(*rest))
    for row, *rest in HOSTILE_STARTS_UNSANITIZED
]


def main():
    rows = {name: (desktop, case) for name, desktop, case in ROWS + UNSANITIZED_ROWS}
    row, program = row_and_program([r[0] for r in ROWS], unsanitized=[r[0] for r in UNSANITIZED_ROWS])
    desktop, case = rows[row]
    os.environ["LC_ALL"] = "C.UTF-8"
    report = Report(os.environ.get("TEST_ARTIFACTS"))
    with tempfile.TemporaryDirectory(prefix="vornal-faults.") as tmp, \
            PrivateDesktop(**desktop) as session, Recorder() as recorder:
        f = Faults(program, report, session, Desktop(), recorder, tmp)
        try:
            case(f)
            if f.game and f.game.running():
                report.fail("nothing left running", "the program ended", "still running")
        finally:
            f.kill()
    rc = report.finish()
    if rc and report.artifacts:
        print("screenshots in " + report.artifacts)
    return rc


if __name__ == "__main__":
    sys.exit(main())
