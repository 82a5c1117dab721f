"""Every translucency level that X clients started after it give their
windows, and their ends, through the X RECORD extension (Recorder), and
whether a window's levels end in one whole fade-out (fadeout_problem).

Watching the property with PropertyNotify loses levels: a 241-step fade-out
is over, and the window gone, before a watcher can read the value back. The
X RECORD extension hands over each request as the client sent it instead.
python3-xlib's Xlib.ext.record speaks the protocol; the requests come as the
bytes the client sent, read here, each after the server's time of it: the
test's own thread may read them late and in bursts, the server's clock says
when the client's request was made.
"""
import struct
import sys
import threading
import time

from Xlib import display as xdisplay
from Xlib.ext import record as xrecord

from .xwin import level_of_value
DESTROY_WINDOW, CHANGE_PROPERTY, DELETE_PROPERTY = 4, 18, 19
# The element header: each request comes after the server's time, a CARD32 in ms.
FROM_CLIENT_TIME = 0x02


def requests(body):
    """(server ms, opcode, request bytes) of each core request in a block of recorded data."""
    offset = 0
    while offset + 8 <= len(body):
        ms = struct.unpack_from("<I", body, offset)[0]
        offset += 4
        op = body[offset]
        length = struct.unpack_from("<H", body, offset + 2)[0]
        if length == 0:  # BIG-REQUESTS
            length = struct.unpack_from("<I", body, offset + 4)[0]
        yield ms, op, body[offset:offset + length * 4]
        offset += max(length, 1) * 4


def server_ms():
    """The X server's clock now: CLOCK_MONOTONIC in ms, as a CARD32."""
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


class Recording:
    """A RECORD context over two connections to $DISPLAY: run() blocks on the
    data connection, stop() ends it from the control connection."""

    def __init__(self):
        self.control = xdisplay.Display()
        if not self.control.has_extension("RECORD"):
            sys.exit("record: the X server has no RECORD extension")
        self.data = xdisplay.Display()
        self.opacity = self.control.intern_atom("_NET_WM_WINDOW_OPACITY")
        # Core requests DestroyWindow .. DeleteProperty, as the client sends them.
        self.context = self.control.record_create_context(FROM_CLIENT_TIME, [xrecord.FutureClients], [{
            "core_requests": (DESTROY_WINDOW, DELETE_PROPERTY), "core_replies": (0, 0),
            "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0),
            "delivered_events": (0, 0), "device_events": (0, 0), "errors": (0, 0),
            "client_started": False, "client_died": False}])
        self.control.sync()  # the context exists before the data connection names it

    def run(self, emit):
        """Calls emit("ready") once recording runs, then emit(ms, window, what,
        level) per request, ms since the start by the server's clock: what is
        "level", "opaque" or "destroyed". Returns when the recording stops."""
        start = server_ms()

        def received(reply):
            if reply.category == xrecord.StartOfData:
                emit("ready")
            if reply.category != xrecord.FromClient:
                return
            for stamp, op, request in requests(reply.data):
                ms = (stamp - start) & 0xFFFFFFFF
                if ms > 0x7FFFFFFF:  # made a moment before the start
                    ms -= 1 << 32
                if op == DESTROY_WINDOW:
                    emit(ms, struct.unpack_from("<I", request, 4)[0], "destroyed", None)
                elif op in (CHANGE_PROPERTY, DELETE_PROPERTY):
                    window, prop = struct.unpack_from("<II", request, 4)
                    if prop != self.opacity:
                        continue
                    if op == DELETE_PROPERTY:
                        emit(ms, window, "opaque", None)
                    else:
                        emit(ms, window, "level", level_of_value(struct.unpack_from("<I", request, 24)[0]))
        try:
            self.data.record_enable_context(self.context, received)
        except Exception:  # the connection went with the desktop
            pass

    def stop(self):
        try:
            self.control.record_disable_context(self.context)
            self.control.sync()
        except Exception:
            pass


class Recorder:
    """Records in a thread of the test while the block runs: events() are
    (ms, window, what, level) tuples so far."""

    def __init__(self):
        self._events = []
        self._lock = threading.Lock()
        self._ready = threading.Event()
        self._recording = None
        self._thread = None

    def _emit(self, *event):
        if event == ("ready",):
            self._ready.set()
            return
        with self._lock:
            self._events.append(event)

    def __enter__(self):
        self._recording = Recording()
        self._thread = threading.Thread(target=self._recording.run, args=(self._emit,), daemon=True)
        self._thread.start()
        if not self._ready.wait(10):
            raise RuntimeError("X RECORD did not start")
        return self

    def __exit__(self, *exc):
        self._recording.stop()
        self._thread.join(5)
        for connection in (self._recording.control, self._recording.data):
            try:
                connection.close()
            except Exception:
                pass
        return False

    def events(self, window=None):
        with self._lock:
            return [e for e in self._events if window is None or e[1] == window]

    def mark(self):
        """A point in the log to look from later."""
        with self._lock:
            return len(self._events)

    def levels(self, window, since=0):
        """The levels the window was given since the mark, until it went; opaque as 255."""
        return [level for _, level in self.timed_levels(window, since)]

    def timed_levels(self, window, since=0):
        """(ms, level) of each level the window was given since the mark, until it went."""
        seen = []
        with self._lock:
            events = self._events[since:]
        for ms, w, what, level in events:
            if w != window:
                continue
            if what == "destroyed":
                break
            seen.append((ms, 255 if what == "opaque" else level))
        return seen

    def destroyed(self, window, since=0):
        with self._lock:
            return any(w == window and what == "destroyed" for _, w, what, _ in self._events[since:])

    def fadeout_problem(self, window, since=0):
        """See fadeout_problem(): "" if the window's levels end in one whole fade-out."""
        return fadeout_problem(self.levels(window, since), self.destroyed(window, since))


def fadeout_ms(timed):
    """From the last 239 to the end of timed, (ms, level) pairs: how long the fade-out took."""
    at = [ms for ms, level in timed if level == 239]
    return timed[-1][0] - at[-1] if at else -1


def paced_fadeout_problem(timed, least_ms, level_before=None):
    """What is wrong with timed, (ms, level) pairs to the window's end, as a
    fade-out the player sees: "" when they end in 240, 239, ... 0, each once
    and in order, with nothing after the 0 and nothing else in between, and
    at least least_ms from the 239 to the 0 (the 240 may be the fade-in's
    last level, which the fade-out need not set again). level_before: the
    window's level when timed began, where that is not their first."""
    if level_before is not None:
        timed = [(timed[0][0] if timed else 0, level_before)] + list(timed)
    levels = [level for _, level in timed]
    starts = [i for i in range(1, len(levels)) if levels[i] == 239 and levels[i - 1] == 240]
    if not starts:
        return "no fade-out from 240 to 239; its last levels: " + " ".join(map(str, levels[-12:]))
    start = starts[0] - 1
    whole = list(range(240, -1, -1))
    tail = levels[start:]
    if tail != whole:
        wrong = next((i for i, (a, b) in enumerate(zip(tail, whole)) if a != b), min(len(tail), len(whole)))
        context = " ".join(map(str, tail[max(0, wrong - 4):wrong + 6]))
        return "the fade-out is not 240, 239, ... 0 and no more: level %d of it is %s (%d levels): ...%s..." % (
            wrong, tail[wrong] if wrong < len(tail) else "missing", len(tail), context)
    took = fadeout_ms(timed)
    if took < least_ms:
        return "the fade-out took %d ms from 239 to 0, less than %d ms" % (took, least_ms)
    return ""


def fadeout_problem(levels, destroyed):
    """What is wrong with levels as the end of a window's life: "" when they
    end in one whole fade-out 240 -> 0, run once.

    Between its steps the fade-in timer may still tick, adding 5 to the
    level just set; those writes are allowed anywhere. A second fade-out,
    nested or after the first, shows as a level that is neither."""
    shown = " ".join(map(str, levels[-12:]))
    starts = [i for i in range(1, len(levels)) if levels[i] == 239 and levels[i - 1] in (240, 245)]
    if not starts:
        gone = " before the window was destroyed" if destroyed else ""
        return f"no fade-out from 240 to 239{gone}; its last levels: {shown}"
    start = starts[0]
    expected, previous = 238, 239
    for i, level in enumerate(levels[start + 1:], start + 1):
        tick = isinstance(level, int) and isinstance(previous, int) and level == (previous + 5) % 256
        if level == expected:
            expected -= 1
        elif not tick:
            context = " ".join(map(str, levels[max(start, i - 6):i + 6]))
            return f"level {level} while the fade-out was at {expected + 1}: ...{context}..."
        previous = level
    # A tick after the last step may still leave 5; the window goes right after.
    if expected != -1:
        return f"the fade-out stopped at {expected + 1}, last levels: {shown}"
    return ""

