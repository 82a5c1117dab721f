"""Every translucency level that X clients started after it give their
windows, and their ends, through the X RECORD extension (Recorder), and
whether a window's levels end in one whole fade-out (fadeout_problem).

Watching the property with PropertyNotify loses levels: a 241-step fade-out
is over, and the window gone, before a watcher can read the value back. The
X RECORD extension hands over each request as the client sent it instead.
Talks to the local X server of $DISPLAY without authentication, as the private test desktops run it.
"""
import os
import socket
import struct
import sys
import threading
import time

from .xwin import level_of_value
DESTROY_WINDOW, CHANGE_PROPERTY, DELETE_PROPERTY = 4, 18, 19
FROM_CLIENT, START_OF_DATA = 1, 4


def connect():
    display = os.environ.get("DISPLAY", "")
    if not display.startswith(":"):
        sys.exit(f"record: needs a local DISPLAY, got {display!r}")
    number = display[1:].split(".")[0]
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(f"/tmp/.X11-unix/X{number}")
    sock.sendall(struct.pack("<BxHHHH2x", 0x6C, 11, 0, 0, 0))
    head = read_exactly(sock, 8)
    body = read_exactly(sock, struct.unpack_from("<H", head, 6)[0] * 4)
    if head[0] != 1:
        sys.exit("record: the X server refused the connection: " + body.decode(errors="replace"))
    id_base, id_mask = struct.unpack_from("<II", body, 4)
    return sock, id_base, id_mask


def read_exactly(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return bytes(data)


def padded(name):
    raw = name.encode()
    return raw + b"\0" * (-len(raw) % 4)


def round_trip(sock, request):
    """Sends a request that has a reply and returns the whole reply."""
    sock.sendall(request)
    head = read_exactly(sock, 32)
    if head[0] == 0:
        sys.exit(f"record: X error {head[1]} for request {request[0]}")
    return head + read_exactly(sock, struct.unpack_from("<I", head, 4)[0] * 4)


def record(emit, sockets=None):
    """Calls emit("ready") once recording runs, then emit(ms, window, what,
    level) per request: what is "level", "opaque" or "destroyed". Returns
    when the data connection closes; sockets, a list, gets both connections."""
    control, id_base, id_mask = connect()
    if sockets is not None:
        sockets.append(control)
    name = padded("RECORD")
    reply = round_trip(control, struct.pack("<BxHH2x", 98, 2 + len(name) // 4, 6) + name)
    if not reply[8]:
        sys.exit("record: the X server has no RECORD extension")
    record_op = reply[9]
    atom_name = "_NET_WM_WINDOW_OPACITY"
    name = padded(atom_name)
    reply = round_trip(control, struct.pack("<BBHH2x", 16, 0, 2 + len(name) // 4, len(atom_name)) + name)
    opacity = struct.unpack_from("<I", reply, 8)[0]
    round_trip(control, struct.pack("<BBHHH", record_op, 0, 2, 1, 13))

    context = id_base | (1 & id_mask)
    future_clients = 2
    # Core requests DestroyWindow .. DeleteProperty, as the client sends them.
    core_range = struct.pack("<BB2x6x6x2x2x2xBB", DESTROY_WINDOW, DELETE_PROPERTY, 0, 0)
    control.sendall(struct.pack("<BBHIB3xII", record_op, 1, 5 + 1 + 6, context, 0, 1, 1)
                    + struct.pack("<I", future_clients) + core_range)
    round_trip(control, struct.pack("<BxH", 43, 1))  # GetInputFocus: the context exists

    data, _, _ = connect()
    if sockets is not None:
        sockets.append(data)
    data.sendall(struct.pack("<BBHI", record_op, 5, 2, context))
    start = time.monotonic()
    while True:
        try:
            head = read_exactly(data, 32)
            # Events reach every connection too (MappingNotify whenever
            # xdotool remaps a key); only generic events carry more bytes.
            if head[0] & 0x7F == 35 or head[0] == 1:
                body = read_exactly(data, struct.unpack_from("<I", head, 4)[0] * 4)
        except (EOFError, OSError):
            return
        if head[0] != 1:
            continue
        category = head[1]
        if category == START_OF_DATA:
            emit("ready")
        if category != FROM_CLIENT:
            continue
        ms = int((time.monotonic() - start) * 1000)
        offset = 0
        while offset + 4 <= len(body):
            op = body[offset]
            length = struct.unpack_from("<H", body, offset + 2)[0]
            if length == 0:  # BIG-REQUESTS
                length = struct.unpack_from("<I", body, offset + 4)[0]
            request = body[offset:offset + length * 4]
            offset += max(length, 1) * 4
            if op == DESTROY_WINDOW:
                emit(ms, struct.unpack_from('<I', request, 4)[0], "destroyed", None)
            elif op in (CHANGE_PROPERTY, DELETE_PROPERTY):
                window, prop = struct.unpack_from("<II", request, 4)
                if prop != opacity:
                    continue
                if op == DELETE_PROPERTY:
                    emit(ms, window, "opaque", None)
                else:
                    emit(ms, window, "level", level_of_value(struct.unpack_from("<I", request, 24)[0]))


class Recorder:
    """Records in a thread of the test while the block runs: events() are
    (ms, window, what, level) tuples so far."""

    def __init__(self):
        self._events = []
        self._lock = threading.Lock()
        self._ready = threading.Event()
        self._sockets = []
        self._thread = None

    def _emit(self, *event):
        if event == ("ready",):
            self._ready.set()
            return
        with self._lock:
            self._events.append(event)

    def __enter__(self):
        self._thread = threading.Thread(target=record, args=(self._emit, self._sockets), daemon=True)
        self._thread.start()
        if not self._ready.wait(10):
            raise RuntimeError("X RECORD did not start")
        return self

    def __exit__(self, *exc):
        for s in self._sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()
        self._thread.join(5)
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
        seen = []
        with self._lock:
            events = self._events[since:]
        for _, w, what, level in events:
            if w != window:
                continue
            if what == "destroyed":
                break
            seen.append(255 if what == "opaque" else level)
        return seen

    def destroyed(self, window, since=0):
        with self._lock:
            return any(w == window and what == "destroyed" for _, w, what, _ in self._events[since:])

    def fadeout_problem(self, window, since=0):
        """See fadeout_problem(): "" if the window's levels end in one whole fade-out."""
        return fadeout_problem(self.levels(window, since), self.destroyed(window, since))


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

