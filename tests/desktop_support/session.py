"""A private virtual X desktop as a context manager: Xvfb (with the
Composite extension), and on request a window manager (openbox, or one of
WINDOW_MANAGERS by name), a compositing manager (xcompmgr, or picom) and a
notification-area host or panel (trayer, or one of PANELS by name).

Inside the block DISPLAY names the new server and XDG_RUNTIME_DIR a private
directory; on the way out, however the block ends, every process goes in
the reverse order and the directory with it. The processes also die with
the test should it be killed outright."""
import ctypes
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X
from Xlib import display as xdisplay
from Xlib.ext import xtest

from .waiting import wait_for

PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def _die_with_parent():
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


USAGE = "usage: desktop-session [--wm] [--compositor] [--tray] [--full] [--size WxH] -- COMMAND..."


def end_process(proc, grace=5):
    """SIGTERM, and SIGKILL after grace seconds."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def _flags(flags):
    """The flags of scripts/desktop-session: --wm --compositor --tray --full --size WxH."""
    want = {"wm": False, "compositor": False, "tray": False, "size": "1280x1024"}
    args = list(flags)
    while args:
        a = args.pop(0)
        if a == "--full":
            want.update(wm=True, compositor=True, tray=True)
        elif a == "--size" and args:
            want["size"] = args.pop(0)
        elif a in ("--wm", "--compositor", "--tray"):
            want[a[2:]] = True
        else:
            raise ValueError(USAGE)
    return want


# The window managers a desktop can run, as Debian ships them, each with its
# own compositor where it has one. "{dir}" stands for the desktop's folder,
# which is also their HOME: the files they read are written there first.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=on", "--sm-client-disable"],
    "metacity": ["metacity", "--composite", "--sm-disable"],
    "metacity-plain": ["metacity", "--no-composite", "--sm-disable"],
    "kwin_x11": ["kwin_x11", "--replace"],
    "icewm": ["icewm", "--config={dir}/icewm-preferences"],
    "fluxbox": ["fluxbox", "-rc", "{dir}/.fluxbox/init"],
    "i3": ["i3", "-c", "{dir}/i3-config"],
}
# Those that need a session bus of their own (settings daemons).
WANTS_BUS = {"xfwm4", "metacity", "metacity-plain", "kwin_x11", "xfce4-panel"}
COMPOSITORS = {"xcompmgr": ["xcompmgr"], "picom": ["picom", "--backend", "xrender", "--no-vsync", "--detect-client-opacity"]}
# Panels: a taskbar and a notification area. icewm's and i3's (i3bar)
# come with the window manager.
PANELS = {
    "trayer": ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
               "--height", "32", "--transparent", "false", "--SetDockType", "true"],
    "tint2": ["tint2"],
    "xfce4-panel": ["xfce4-panel", "--disable-wm-check"],
}
CONFIG_FILES = {
    # Its own taskbar with its notification area, nothing else.
    "icewm-preferences": "TaskBarShowTray=1\nTaskBarShowWorkspaces=0\nShowTaskBar=1\nTaskBarShowClock=0\n",
    # The toolbar with a window list but no notification area: a taskbar and
    # no tray host. Where HOME has no .fluxbox, fluxbox puts its defaults
    # over the file.
    ".fluxbox/init": "session.screen0.toolbar.tools: iconbar\nsession.screen0.toolbar.visible: true\n"
                    "session.screen0.toolbar.placement: TopCenter\nsession.configVersion: 13\n",
    # i3bar with its notification area, on the one screen.
    "i3-config": "font pango:DejaVu Sans 8\nfloating_modifier Mod1\n"
                 "bar {\n    status_command i3status\n    position top\n}\n",
}


class PrivateDesktop:
    def __init__(self, wm=False, compositor=False, tray=False, size="1280x1024"):
        """wm: True for openbox, or a name of WINDOW_MANAGERS; compositor: True
        for xcompmgr, or a name of COMPOSITORS; tray: True for trayer, or a
        name of PANELS."""
        self.wm = "openbox" if wm is True else wm
        self.compositor = "xcompmgr" if compositor is True else compositor
        self.tray = "trayer" if tray is True else tray
        self.size = size
        self.bus = None
        self.procs = []
        self.dir = None
        self.display = None
        self._saved = {}

    @classmethod
    def from_flags(cls, flags):
        return cls(**_flags(flags))

    # --- Processes ----------------------------------------------------------
    def spawn(self, name, argv, **kw):
        """A process that lives as long as the desktop, its output in the desktop's logs."""
        log = open(os.path.join(self.dir, name + ".log"), "w")
        proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                preexec_fn=_die_with_parent, **kw)
        log.close()
        self.procs.append(proc)
        return proc

    def _start_xvfb(self):
        """Lets Xvfb pick a free display number and tell it. Servers started at
        the same moment can race for a number; Xvfb then gives up: try again."""
        for attempt in range(3):
            r, w = os.pipe()
            proc = self.spawn("xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", self.size + "x24",
                                        "+extension", "Composite", "-nolisten", "tcp", "-noreset"],
                               pass_fds=(w,))
            os.close(w)
            number = b""
            deadline = time.monotonic() + 10
            os.set_blocking(r, False)
            while time.monotonic() < deadline and not number.endswith(b"\n") and proc.poll() is None:
                try:
                    chunk = os.read(r, 16)
                    if not chunk:
                        break
                    number += chunk
                except BlockingIOError:
                    time.sleep(0.02)
            os.close(r)
            if number.strip():
                return ":" + number.decode().strip()
            self._stop(proc)
            time.sleep(random.uniform(0.1, 0.5))
        raise RuntimeError("Xvfb did not start: " + self.log("xvfb"))

    def _stop(self, proc):
        end_process(proc, 2.5)
        if proc in self.procs:
            self.procs.remove(proc)

    def log(self, name):
        try:
            with open(os.path.join(self.dir, name + ".log"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # --- What is up -----------------------------------------------------------
    def _owned(self, selection):
        d = xdisplay.Display(self.display)
        try:
            return d.get_selection_owner(d.intern_atom(selection)) != 0
        finally:
            d.close()

    def _use_fake_keyboard(self):
        """Sends the server's first key through XTEST, before any client runs.
        The first fake key switches the server to the XTEST keyboard, which
        tells every client of a new keyboard mapping; a window manager then
        drops its key bindings and grabs them again, and a key a test sends
        in between (the F4 of Alt+F4) goes to the focused window instead."""
        d = xdisplay.Display(self.display)
        try:
            shift = d.keysym_to_keycode(0xffe1)  # Shift_L
            xtest.fake_input(d, X.KeyPress, shift)
            xtest.fake_input(d, X.KeyRelease, shift)
            d.sync()
        finally:
            d.close()

    def _wm_up(self):
        d = xdisplay.Display(self.display)
        try:
            p = d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0)
            return p is not None and len(p.value) > 0 and p.value[0] != 0
        finally:
            d.close()

    def _start(self, name, argv, up, timeout=10, **kw):
        proc = self.spawn(name, argv, **kw)
        if not wait_for(lambda: proc.poll() is None and up(), timeout, 0.05):
            raise RuntimeError("%s did not come up: %s" % (name, self.log(name)))

    def _private(self, argv):
        """A command line of the tables with the desktop's folder filled in;
        its environment: HOME there, and the desktop's session bus if any."""
        env = dict(os.environ, HOME=self.dir, XDG_CONFIG_HOME=os.path.join(self.dir, "config"))
        if self.bus is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        return [a.replace("{dir}", self.dir) for a in argv], env

    def start_wm(self, name):
        """A window manager, up when it names its check window on the root."""
        argv, env = self._private(WINDOW_MANAGERS[name])
        self._start(name, argv, self._wm_up, 30, env=env)

    def start_tray(self, name=None):
        """The notification-area host, up when it owns the tray selection."""
        argv, env = self._private(PANELS[name or self.tray or "trayer"])
        self._start(argv[0], argv, lambda: self._owned("_NET_SYSTEM_TRAY_S0"), 20, env=env)

    def stop_tray(self, how=signal.SIGTERM):
        for proc in [p for p in self.procs if p.args[0] in PANELS]:
            proc.send_signal(how)
            proc.wait(5)
            self.procs.remove(proc)

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="vornal-desktop.")
        try:
            self.display = self._start_xvfb()
            self._saved = {k: os.environ.get(k) for k in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
            runtime = os.path.join(self.dir, "runtime")
            os.mkdir(runtime, 0o700)
            os.environ["DISPLAY"] = self.display
            os.environ["XDG_RUNTIME_DIR"] = runtime
            os.environ.pop("WAYLAND_DISPLAY", None)
            for name, text in CONFIG_FILES.items():
                os.makedirs(os.path.dirname(os.path.join(self.dir, name)), exist_ok=True)
                with open(os.path.join(self.dir, name), "w") as f:
                    f.write(text)
            self._use_fake_keyboard()
            if self.wm in WANTS_BUS or self.tray in WANTS_BUS:
                self.bus = SessionBus(export=False).__enter__()
            if self.wm:
                self.start_wm(self.wm)
            if self.compositor:
                argv, env = self._private(COMPOSITORS[self.compositor])
                self._start(argv[0], argv, lambda: self._owned("_NET_WM_CM_S0"), env=env)
            if self.tray:
                self.start_tray()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for proc in reversed(list(self.procs)):
            self._stop(proc)
        if self.bus is not None:
            self.bus.__exit__(None, None, None)
            self.bus = None
        for k, v in self._saved.items():
            if v is None:
                os.environ.pop(k, None)
            else:
                os.environ[k] = v
        self._saved = {}
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None
        return False


class SessionBus:
    """A private D-Bus session bus while the block runs: DBUS_SESSION_BUS_ADDRESS
    names it inside (unless export is false: .address then), its daemon goes
    afterwards."""

    def __init__(self, export=True):
        self.export = export
        self.address = None

    def __enter__(self):
        self._saved = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
        self._log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self._log,
                                     preexec_fn=_die_with_parent)
        address = self.proc.stdout.readline().decode().strip()
        if not address:
            self.__exit__()
            raise RuntimeError("no session bus")
        self.address = address
        if self.export:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        return self

    def __exit__(self, *exc):
        end_process(self.proc)
        self.proc.stdout.close()
        self._log.close()
        if not self.export:
            return False
        if self._saved is None:
            os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)
        else:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = self._saved
        return False


class AccessibilityBus:
    """The accessibility bus on the session bus, up once it answers for its address."""

    def __enter__(self):
        # Settings in memory: the user's own (a screen reader switched on, for
        # one) neither reach the test nor are changed by it.
        self.proc = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent,
                                     env=dict(os.environ, GSETTINGS_BACKEND="memory"))

        def ours():
            # Asked without naming org.a11y.Bus as the destination: a call to
            # it before our launcher owns the name would have the bus start
            # a launcher of its own, whose daemon is no child of ours.
            owner = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                    "/org/freedesktop/DBus", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                                    "string:org.a11y.Bus"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True)
            return owner.returncode == 0 and owner.stdout.split()[-1:] == [str(self.proc.pid)]

        def up():
            return ours() and subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                              "/org/a11y/bus", "org.a11y.Bus.GetAddress"], stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL).returncode == 0
        if not wait_for(up, 20, 0.05):
            self.__exit__()
            raise RuntimeError("no accessibility bus")
        return self

    def set_screen_reader(self, on):
        """What the desktop does when the player turns a screen reader on or off."""
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:ScreenReaderEnabled",
                        "variant:boolean:" + ("true" if on else "false")], stdout=subprocess.DEVNULL, check=True)

    def __exit__(self, *exc):
        end_process(self.proc)
        return False


def own_pid_namespace():
    """The command prefix that runs a program in a PID namespace of its own,
    /proc included, so that it sees no process outside; whatever runs in it
    dies when the prefix's process is killed. Returns (prefix, None), or
    (None, why) where the system allows no such namespace (no unshare, or
    user namespaces switched off for a user who is not root)."""
    if not shutil.which("unshare"):
        return None, "no unshare(1) on this system"
    prefix = ["unshare", "--pid", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        prefix.insert(1, "--map-current-user")
    probe = subprocess.run(prefix + ["true"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    if probe.returncode != 0:
        why = (probe.stderr.strip().splitlines() or ["exit %d" % probe.returncode])[-1]
        return None, why
    return prefix, None


class HeadlessWayland:
    """A weston on a socket of its own in a private runtime directory;
    XDG_RUNTIME_DIR names it inside. .up says whether it started (a machine
    without the backend cannot), .log what it said.

    nested=True runs it in a private X desktop with its X11 backend instead
    of the headless one, so XTEST (xdotool) drives its pointer and keyboard
    and its picture is the X screen's. background: weston's desktop colour
    as 0xRRGGBB, with no panel. The renderer is pixman either way, and
    weston runs with --debug, which lets the scene graph and the
    screenshooter be read."""

    def __init__(self, socket_name, nested=False, background=None, size=(1280, 800)):
        self.socket = socket_name
        self.nested = nested
        self.background = background
        self.size = size
        self.up = False
        self.log = ""
        self.desktop = None

    def __enter__(self):
        if self.nested:
            # A margin around weston's window: the pointer leaves it there (see point_at).
            self.desktop = PrivateDesktop(size="%dx%d" % (self.size[0] + 40, self.size[1] + 40)).__enter__()
        self.dir = tempfile.mkdtemp(prefix="vornal-wayland.")
        os.chmod(self.dir, 0o700)
        self._saved = os.environ.get("XDG_RUNTIME_DIR")
        os.environ["XDG_RUNTIME_DIR"] = self.dir
        self._log = os.path.join(self.dir, "weston.log")
        argv = ["weston", "--socket=" + self.socket, "--idle-time=0"]
        if self.nested or self.background is not None:
            argv += ["--use-pixman", "--debug", "--width=%d" % self.size[0], "--height=%d" % self.size[1]]
        argv.append("--backend=" + ("x11-backend.so" if self.nested else "headless-backend.so"))
        if self.background is None:
            argv.append("--no-config")
        else:
            ini = os.path.join(self.dir, "weston.ini")
            with open(ini, "w") as f:
                f.write("[core]\nidle-time=0\n[shell]\nbackground-color=0xff%06x\npanel-position=none\n"
                        "animation=none\nclose-animation=none\nstartup-animation=none\n"
                        % self.background)
            argv.append("--config=" + ini)
        with open(self._log, "w") as log:
            self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                         preexec_fn=_die_with_parent)
        self.up = bool(wait_for(lambda: os.path.exists(os.path.join(self.dir, self.socket)), 5, 0.05))
        # The desktop shell draws the background a moment after the socket is there.
        if self.up and self.background is not None:
            wait_for(lambda: any(v["role"] == "background" for v in self.views()), 5, 0.05)
        with open(self._log, errors="replace") as log:
            self.log = log.read()
        return self

    def __exit__(self, *exc):
        end_process(self.proc)
        if self._saved is None:
            os.environ.pop("XDG_RUNTIME_DIR", None)
        else:
            os.environ["XDG_RUNTIME_DIR"] = self._saved
        shutil.rmtree(self.dir, ignore_errors=True)
        if self.desktop:
            self.desktop.__exit__(None, None, None)
        return False

    def _client_env(self):
        return dict(os.environ, WAYLAND_DISPLAY=self.socket)

    def views(self):
        """What weston shows, top first: dicts of role ("xdg_toplevel",
        "xdg_popup", "background"...), title, app id, pid and the box x, y,
        x2, y2 in output pixels (Qt's title bar included)."""
        try:
            text = subprocess.run(["weston-debug", "scene-graph"], env=self._client_env(), capture_output=True,
                                  text=True, timeout=5).stdout
        except subprocess.TimeoutExpired:
            return []
        views = []
        for m in re.finditer(r"View \d+ \(role ([^,]*), PID (\d+), surface ID \d+, ([^\n]*)\n"
                             r"\s+position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", text):
            role, pid, label = m.group(1), int(m.group(2)), m.group(3)
            title = re.search(r"window '([^']*)'", label)
            app = re.search(r" of ([^,]*),", label)
            if "background" in label:
                role = "background"
            x, y, x2, y2 = (int(v) for v in m.groups()[3:])
            views.append({"role": role, "pid": pid, "title": title.group(1) if title else None,
                          "app": app.group(1) if app else None, "x": x, "y": y, "x2": x2, "y2": y2})
        return views

    def screenshot(self, path):
        """The whole output through weston's screenshooter, as a PNG."""
        before = set(os.listdir(self.dir))
        subprocess.run(["weston-screenshooter"], cwd=self.dir, env=self._client_env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=20)
        made = [n for n in set(os.listdir(self.dir)) - before if n.endswith(".png")]
        if made:
            shutil.move(os.path.join(self.dir, made[0]), path)
        return bool(made)

    def shown_image(self):
        """The whole output as weston draws it afresh, as bytes r, g, b row
        by row (None when there is no picture): unlike weston's window on the
        X display, which it updates only where a client says it drew, this
        shows every buffer as it is."""
        path = os.path.join(self.dir, "pixels.png")
        if not self.screenshot(path):
            return None
        width, height = self.size
        rgb = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, timeout=20).stdout
        os.unlink(path)
        return rgb if len(rgb) == width * height * 3 else None

    def point_at(self, x, y):
        """Nested: the pointer to output pixel x, y. Weston's X11 backend
        passes motion on relative to the last position it saw, which XTEST's
        jumps leave behind; entering its window sets the position outright."""
        subprocess.run(["xdotool", "mousemove", str(self.size[0] + 20), str(self.size[1] + 20)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=5)
        time.sleep(0.05)
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=5)
        time.sleep(0.1)


def on_private_desktop(flags):
    """For a test script written top to bottom: starts a private desktop with
    scripts/desktop-session's flags for the rest of the process and ends it
    when the process exits, on SIGTERM and SIGINT as well."""
    desktop = PrivateDesktop.from_flags(flags).__enter__()
    import atexit
    atexit.register(desktop.__exit__, None, None, None)

    def leave(signum, frame):
        sys.exit(128 + signum)
    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGINT, leave)
    return desktop


def cli(argv):
    """scripts/desktop-session: runs COMMAND on a private desktop and returns
    its exit status; the desktop goes however the command ends."""
    if "--" in argv:
        split = argv.index("--")
        flags, command = argv[:split], argv[split + 1:]
    else:  # as before: the command starts at the first word that is no flag
        flags, command = [], list(argv)
        while command and command[0].startswith("--"):
            flags.append(command.pop(0))
            if flags[-1] == "--size" and command:
                flags.append(command.pop(0))
    try:
        desktop = PrivateDesktop.from_flags(flags)
    except ValueError as e:
        print(e, file=sys.stderr)
        return 2
    if not command:
        print(USAGE, file=sys.stderr)
        return 2
    proc = None

    def leave(signum, frame):
        raise SystemExit(128 + signum)
    signal.signal(signal.SIGTERM, leave)
    signal.signal(signal.SIGINT, leave)
    try:
        with desktop:
            proc = subprocess.Popen(command)
            return proc.wait()
    except RuntimeError as e:
        print("desktop-session: %s" % e, file=sys.stderr)
        return 1
    finally:
        if proc is not None and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
