"""The X server and the window manager as a test sees them, through
python3-xlib: the window tree, properties, translucency levels (decoded
here and nowhere else), frames, the tray icon, pop-ups and pixels; pointer
and keys through XTEST and xdotool."""
import subprocess
import time

from Xlib import X, display, protocol
from Xlib.ext import xtest

from .waiting import wait_for


def near(a, b, tolerance=2):
    """Equal give or take tolerance: two numbers, or two places (x, y, ...) by
    their x and y; the default is the rounding to device pixels at a
    fractional scale."""
    if isinstance(a, (int, float)):
        return abs(a - b) <= tolerance
    return abs(a[0] - b[0]) <= tolerance and abs(a[1] - b[1]) <= tolerance

LEVEL_UNIT = 0x01010101  # Qt writes a level L as L * 0x01010101


def level_of_value(value):
    """A _NET_WM_WINDOW_OPACITY value as a level 0..255, or "raw:V" for one
    that is no whole level."""
    return value // LEVEL_UNIT if value % LEVEL_UNIT == 0 else "raw:%d" % value


def xdotool(*args):
    return subprocess.run(["timeout", "5", "xdotool", *[str(a) for a in args]],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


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

    def card(self, win, name):
        """A property's first number, or None."""
        v = self.prop(win, name)
        return int(v[0]) if v is not None and len(v) else None

    def atom_names(self, win, name):
        """A property's atoms by name, as a set."""
        v = self.prop(win, name)
        return set() if v is None else {self.atom_name(a) for a in v}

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
        return self.card(self.root, "_NET_CURRENT_DESKTOP")

    def desktop_of(self, win):
        return self.card(win, "_NET_WM_DESKTOP")

    def active_window(self):
        return self.card(self.root, "_NET_ACTIVE_WINDOW")

    def has_input_focus(self, win):
        """Whether the X server sends keys to the window or one of its children."""
        focus = self.d.get_input_focus().focus  # a window, or PointerRoot / None as a number
        while hasattr(focus, "id") and focus.id not in (0, self.root.id):
            if focus.id == win.id:
                return True
            focus = focus.query_tree().parent
        return False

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

    def tree(self):
        """Every window below the root."""
        return list(self._tree(self.root))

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

    def map_state(self, win):
        """"IsUnMapped", "IsUnviewable" or "IsViewable" as xwininfo says it; None once gone."""
        try:
            state = win.get_attributes().map_state
        except Exception:
            return None
        return {X.IsUnmapped: "IsUnMapped", X.IsUnviewable: "IsUnviewable", X.IsViewable: "IsViewable"}[state]

    def viewable(self, win):
        try:
            return win.get_attributes().map_state == X.IsViewable
        except Exception:
            return False

    def wm_state(self, win):
        """1 normal, 3 iconic, None withdrawn."""
        return self.card(win, "WM_STATE")

    def states(self, win):
        return self.atom_names(win, "_NET_WM_STATE")

    def types(self, win):
        return self.atom_names(win, "_NET_WM_WINDOW_TYPE")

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

    def frame_window(self, win):
        """The window manager's frame around a client: its ancestor just below
        the root (the client itself where nothing reparents it)."""
        while True:
            parent = win.query_tree().parent
            if parent.id in (0, self.root.id):
                return win
            win = parent

    def stacking(self, wins):
        """The windows from bottom to top, as the X server stacks their frames.
        Not every window manager keeps _NET_CLIENT_LIST_STACKING current."""
        order = [w.id for w in self.root.query_tree().children]
        place = {}
        for win in wins:
            try:
                place[win.id] = order.index(self.frame_window(win).id)
            except (ValueError, Exception):
                place[win.id] = -1
        return sorted(wins, key=lambda w: place[w.id])

    def activate(self, win):
        """Asks the window manager to bring a window to the front, as a pager
        or `wmctrl -a` does (source 2)."""
        self._message(win, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0])

    def minimise(self, win):
        """Asks the window manager to iconify a window (ICCCM WM_CHANGE_STATE),
        as its minimise button does."""
        self._message(win, "WM_CHANGE_STATE", [3])

    # --- Translucency and input ---------------------------------------------
    def level(self, win):
        """The window's level 0..255 (or "raw:V"); a window without one is
        opaque: 255. None once the window is gone."""
        if not self.exists(win):
            return None
        v = self.prop(win, "_NET_WM_WINDOW_OPACITY")
        return 255 if v is None or not len(v) else level_of_value(int(v[0]))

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

    # --- More of the window manager's view --------------------------------
    def exists(self, win):
        try:
            win.get_attributes()
            return True
        except Exception:
            return False

    def watch(self, win):
        """From now on keeps what happens to the window, for happened()."""
        win.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        self.d.sync()

    def happened(self, win):
        """What has happened to a watched window so far, in the server's
        order: "unmapped", "reparented", "destroyed", or the name of a
        property that changed."""
        names = {X.UnmapNotify: "unmapped", X.ReparentNotify: "reparented", X.DestroyNotify: "destroyed"}
        seen = []
        while self.d.pending_events():
            ev = self.d.next_event()
            if getattr(ev, "window", None) is None or ev.window.id != win.id:
                continue
            if ev.type == X.PropertyNotify:
                seen.append(self.atom_name(ev.atom))
            elif ev.type in names:
                seen.append(names[ev.type])
        return seen

    def wm_class(self, win):
        """WM_CLASS as (instance, class)."""
        v = self.prop(win, "WM_CLASS")
        if v is None:
            return None
        parts = (v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)).split("\0")
        return tuple(parts[:2])

    def pid_of(self, win):
        return self.card(win, "_NET_WM_PID")

    def allowed_actions(self, win):
        return self.atom_names(win, "_NET_WM_ALLOWED_ACTIONS")

    def in_client_list(self, win):
        v = self.prop(self.root, "_NET_CLIENT_LIST")
        return v is not None and win.id in [int(w) for w in v]

    def override_redirect(self, win):
        try:
            return bool(win.get_attributes().override_redirect)
        except Exception:
            return False

    def mapping_changes(self, send):
        """How many keyboard or modifier mapping changes the X server announces
        while send() sends input: each makes a window manager drop its key
        bindings and grab them again, and a key that comes meanwhile goes past
        it. Every client hears of them, asked or not."""
        d = display.Display()
        try:
            d.sync()
            send()
            d.sync()  # the announcements were queued before this round trip came back
            changes = 0
            while d.pending_events():
                changes += d.next_event().type == X.MappingNotify
            return changes
        finally:
            d.close()

    def front(self, win):
        """Brings a window to the front and waits until the window manager says so."""
        xdotool("windowactivate", win.id)
        return wait_for(lambda: self.active_window() == win.id, 3)

    def titled_all(self, pid, title):
        return [w for w in self.windows_of(pid) if self.title(w) == title]

    def shown_of(self, pid):
        """The program's viewable windows, whether the window manager manages them or not."""
        return [w for w in self.windows_of(pid) if self.viewable(w)]

    def popups(self, pid, besides=()):
        """Viewable pop-ups of the program (menus), tooltips left out."""
        skip = {w.id for w in besides if w is not None}
        return [w for w in self.shown_of(pid) if w.id not in skip and self.override_redirect(w)
                and "_NET_WM_WINDOW_TYPE_TOOLTIP" not in self.types(w)]

    def tooltips(self, pid):
        return [w for w in self.shown_of(pid) if "_NET_WM_WINDOW_TYPE_TOOLTIP" in self.types(w)]

    def tray_icon(self, instance="vornal", pid=None, skip=()):
        """The program's icon docked in the tray host: (window, centre x, centre y)
        or None. Without pid, inside trayer; with it, where the host is a panel
        whose class is not known: the program's small shown window that is none
        of the windows titled in skip."""
        if pid is not None:
            for win in self.windows_of(pid):
                if self.title(win) in skip or not self.viewable(win):
                    continue
                x, y, w, h = self.client(win)
                if w <= 64 and h <= 64:
                    return win, x + w // 2, y + h // 2
            return None
        for host in self._tree(self.root):
            cls = self.wm_class(host)
            if cls is None or "trayer" not in cls:
                continue
            for win in self._tree(host):
                c = self.wm_class(win)
                if c is not None and c[0] == instance:
                    try:
                        x, y, w, h = self.client(win)
                    except Exception:
                        continue
                    return win, x + w // 2, y + h // 2
        return None

    # --- The screen -------------------------------------------------------
    def pixels(self, points):
        """(r, g, b) at each (x, y) of the root window, as composited."""
        seen = []
        for x, y in points:
            img = self.root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF)
            b, g, r = img.data[0], img.data[1], img.data[2]
            seen.append((r, g, b))
        return seen

    def stable_pixels(self, points, timeout=5):
        """The pixels once two reads in a row agree: the compositor has caught up."""
        before = self.pixels(points)
        now = before
        for _ in range(int(timeout / 0.05)):
            time.sleep(0.05)
            now = self.pixels(points)
            if now == before:
                break
            before = now
        return now
