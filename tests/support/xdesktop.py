"""The game on a private X desktop, seen and driven from outside: its
windows as the X server and the window manager know them (python3-xlib),
input through xdotool, and the checks' report."""

import os
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol
from Xlib.ext import xtest

MAIN = "Ворналь"
FORM2 = "Основное железо"
FORM3 = "Дополнительное железо"
ABOUT = "О программе"
HELP = "Справка"
EXIT_BOUND = 3.0  # seconds a close request may take to end the program


def wait_for(predicate, timeout=5.0, step=0.02):
    """Polls until predicate() is true; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)


class Report:
    def __init__(self):
        self.failures = []
        self.t0 = time.monotonic()
        self.case = ""

    def log(self, text):
        print("[%6d ms] %s" % ((time.monotonic() - self.t0) * 1000, text), flush=True)

    def begin(self, case):
        self.case = case
        self.log("== " + case)

    def check(self, what, expected, seen):
        if expected == seen:
            self.log("ok: %s" % what)
            return True
        return self.fail(what, expected, seen)

    def verify(self, what, condition, seen=""):
        if condition:
            self.log("ok: %s" % what)
            return True
        return self.fail(what, "true", seen)

    def fail(self, what, expected, seen):
        self.failures.append("%s: %s" % (self.case, what))
        print("FAIL: %s: %s\n    expected: %s\n    seen:     %s" % (self.case, what, expected, seen), flush=True)
        return False

    def finish(self):
        self.log("done: %d failed" % len(self.failures))
        for f in self.failures:
            print("FAILED: " + f)
        return 0 if not self.failures else 1


class Desktop:
    def __init__(self):
        self.d = display.Display()
        self.root = self.d.screen().root
        self._atoms = {}

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self.d.intern_atom(name)
        return self._atoms[name]

    def atom_name(self, atom):
        return self.d.get_atom_name(atom)

    def prop(self, win, name):
        try:
            p = win.get_full_property(self.atom(name), X.AnyPropertyType)
        except Exception:  # the window went
            return None
        return None if p is None else p.value

    def window(self, wid):
        return self.d.create_resource_object("window", wid)

    # --- What the window manager does -------------------------------------
    def have_wm(self):
        check = self.prop(self.root, "_NET_SUPPORTING_WM_CHECK")
        return bool(check is not None and len(check) and check[0])

    def screen_size(self):
        g = self.root.get_geometry()
        return g.width, g.height

    def current_desktop(self):
        v = self.prop(self.root, "_NET_CURRENT_DESKTOP")
        return int(v[0]) if v is not None and len(v) else None

    def desktop_of(self, win):
        v = self.prop(win, "_NET_WM_DESKTOP")
        return int(v[0]) if v is not None and len(v) else None

    def active_window(self):
        v = self.prop(self.root, "_NET_ACTIVE_WINDOW")
        return int(v[0]) if v is not None and len(v) else None

    def _message(self, win, name, data):
        data = (list(data) + [0] * 5)[:5]
        event = protocol.event.ClientMessage(window=win, client_type=self.atom(name), data=(32, data))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self.d.flush()

    def switch_desktop(self, n):
        """As a pager would."""
        self._message(self.root, "_NET_CURRENT_DESKTOP", [n, X.CurrentTime])
        return wait_for(lambda: self.current_desktop() == n, 3)

    def send_to_desktop(self, win, n):
        """As a pager would: source 2."""
        self._message(win, "_NET_WM_DESKTOP", [n, 2])
        return wait_for(lambda: self.desktop_of(win) == n, 3)

    # --- The program's windows --------------------------------------------
    def title(self, win):
        v = self.prop(win, "_NET_WM_NAME")
        if v is None:
            return None
        return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)

    def _tree(self, win):
        try:
            children = win.query_tree().children
        except Exception:
            return
        for child in children:
            yield child
            yield from self._tree(child)

    def windows_of(self, pid):
        found = []
        for win in self._tree(self.root):
            v = self.prop(win, "_NET_WM_PID")
            if v is not None and len(v) and int(v[0]) == pid:
                found.append(win)
        return found

    def titled(self, pid, title):
        for win in self.windows_of(pid):
            if self.title(win) == title:
                return win
        return None

    def viewable(self, win):
        try:
            return win.get_attributes().map_state == X.IsViewable
        except Exception:
            return False

    def wm_state(self, win):
        """1 normal, 3 iconic, None withdrawn."""
        v = self.prop(win, "WM_STATE")
        return int(v[0]) if v is not None and len(v) else None

    def states(self, win):
        v = self.prop(win, "_NET_WM_STATE")
        return set() if v is None else {self.atom_name(a) for a in v}

    def types(self, win):
        v = self.prop(win, "_NET_WM_WINDOW_TYPE")
        return set() if v is None else {self.atom_name(a) for a in v}

    def first_type(self, win):
        v = self.prop(win, "_NET_WM_WINDOW_TYPE")
        return self.atom_name(v[0]) if v is not None and len(v) else None

    def frame(self, win):
        """The outer frame (x, y, w, h) on the root, the frame extents' top."""
        g = win.get_geometry()
        t = win.translate_coords(self.root, 0, 0)
        ext = self.prop(win, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = [int(e) for e in ext] if ext is not None and len(ext) == 4 else (0, 0, 0, 0)
        return (-t.x - left, -t.y - top, g.width + left + right, g.height + top + bottom), top

    # --- Translucency and input ---------------------------------------------
    def level(self, win):
        """The level Qt gives a window (0..255, as L * 0x01010101); 255 without one."""
        v = self.prop(win, "_NET_WM_WINDOW_OPACITY")
        return 255 if v is None or not len(v) else int(v[0]) // 0x01010101

    def press(self, button):
        xtest.fake_input(self.d, X.ButtonPress, button)
        self.d.sync()

    def release(self, button):
        xtest.fake_input(self.d, X.ButtonRelease, button)
        self.d.sync()

    def client(self, win):
        g = win.get_geometry()
        t = win.translate_coords(self.root, 0, 0)
        return -t.x, -t.y, g.width, g.height


def xdotool(*args):
    return subprocess.run(["timeout", "5", "xdotool", *[str(a) for a in args]],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


class Game:
    """One run of the program, with its output kept to check it said nothing."""

    def __init__(self, program, tmp, label, env=None):
        self.out = os.path.join(tmp, label + ".out")
        self.err = os.path.join(tmp, label + ".err")
        environment = dict(os.environ)
        # The tray must be this desktop's X11 one, never a session bus's.
        for name in ("DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM"):
            environment.pop(name, None)
        environment.update(env or {})
        with open(self.out, "w") as out, open(self.err, "w") as err:
            self.proc = subprocess.Popen([program], stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                         env=environment)
        self.pid = self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def kill(self):
        if self.running():
            self.proc.kill()
            self.proc.wait()

    def end(self, report, how="SIGTERM"):
        """Asks the program to end and checks it ends the ordinary way."""
        since = time.monotonic()
        if self.running():
            self.proc.send_signal(signal.SIGTERM)
        try:
            rc = self.proc.wait(EXIT_BOUND)
        except subprocess.TimeoutExpired:
            report.fail("the program ends after " + how, "exit within %.0f s" % EXIT_BOUND, "still running")
            self.kill()
            return
        report.check("exit code after %s (%d ms)" % (how, (time.monotonic() - since) * 1000), 0, rc)
        self.check_silent(report)

    def check_silent(self, report):
        for path, what in ((self.out, "stdout"), (self.err, "stderr")):
            with open(path, errors="replace") as f:
                report.check("the program printed nothing on " + what, "", f.read(2000))


def on_private_desktop(flags, argv):
    """Runs this script again inside scripts/desktop-session with these
    flags, unless it already runs there; returns True inside."""
    started = os.environ.get("VORNAL_ON_DESKTOP")
    if started:
        open(started, "w").close()
        return True
    here = os.path.dirname(os.path.abspath(__file__))
    session = os.path.join(here, "..", "..", "scripts", "desktop-session")
    # The run inside leaves this file behind. Without it the desktop itself
    # did not come up (Xvfb can lose a race for a display number to servers
    # starting beside it), which is worth another try.
    fd, started = tempfile.mkstemp(prefix="vornal-desktop-started.")
    os.close(fd)
    os.unlink(started)
    env = dict(os.environ, VORNAL_ON_DESKTOP=started)
    rc = 1
    for attempt in (1, 2, 3):
        rc = subprocess.run([session, *flags, "--", sys.executable, *argv], env=env).returncode
        if os.path.exists(started):
            os.unlink(started)
            break
        print("the desktop did not start (attempt %d)" % attempt, file=sys.stderr)
    sys.exit(rc)
