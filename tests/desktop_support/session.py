"""A private virtual X desktop as a context manager: Xvfb (with the
Composite extension), and on request a window manager (openbox), a
compositing manager (xcompmgr) and a notification-area host (trayer).

Inside the block DISPLAY names the new server and XDG_RUNTIME_DIR a private
directory; on the way out, however the block ends, every process goes in
the reverse order and the directory with it. The processes also die with
the test should it be killed outright."""
import ctypes
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import display as xdisplay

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


class PrivateDesktop:
    def __init__(self, wm=False, compositor=False, tray=False, size="1280x1024"):
        self.wm, self.compositor, self.tray, self.size = wm, compositor, tray, size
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

    def _wm_up(self):
        d = xdisplay.Display(self.display)
        try:
            p = d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0)
            return p is not None and len(p.value) > 0 and p.value[0] != 0
        finally:
            d.close()

    def _start(self, name, argv, up, timeout=10):
        proc = self.spawn(name, argv)
        if not wait_for(lambda: proc.poll() is None and up(), timeout, 0.05):
            raise RuntimeError("%s did not come up: %s" % (name, self.log(name)))

    def start_tray(self):
        """The notification-area host, up when it owns the tray selection."""
        self._start("trayer", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                               "--width", "120", "--height", "32", "--transparent", "false",
                               "--SetDockType", "true"],
                    lambda: self._owned("_NET_SYSTEM_TRAY_S0"))

    def stop_tray(self, how=signal.SIGTERM):
        for proc in [p for p in self.procs if p.args[0] == "trayer"]:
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
            if self.wm:
                self._start("openbox", ["openbox", "--sm-disable"], self._wm_up)
            if self.compositor:
                self._start("xcompmgr", ["xcompmgr"], lambda: self._owned("_NET_WM_CM_S0"))
            if self.tray:
                self.start_tray()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for proc in reversed(list(self.procs)):
            self._stop(proc)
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
    names it inside, its daemon goes afterwards."""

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
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        return self

    def __exit__(self, *exc):
        end_process(self.proc)
        self.proc.stdout.close()
        self._log.close()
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

        def up():
            return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                   "org.a11y.Bus.GetAddress"], stdout=subprocess.DEVNULL,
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
    """A headless weston on a socket of its own in a private runtime
    directory; XDG_RUNTIME_DIR names it inside. .up says whether it started
    (a machine without the backend cannot), .log what it said."""

    def __init__(self, socket_name):
        self.socket = socket_name
        self.up = False
        self.log = ""

    def __enter__(self):
        self.dir = tempfile.mkdtemp(prefix="vornal-wayland.")
        os.chmod(self.dir, 0o700)
        self._saved = os.environ.get("XDG_RUNTIME_DIR")
        os.environ["XDG_RUNTIME_DIR"] = self.dir
        self._log = os.path.join(self.dir, "weston.log")
        with open(self._log, "w") as log:
            self.proc = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=" + self.socket,
                                          "--idle-time=0", "--no-config"], stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.up = bool(wait_for(lambda: os.path.exists(os.path.join(self.dir, self.socket)), 5, 0.05))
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
        return False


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
