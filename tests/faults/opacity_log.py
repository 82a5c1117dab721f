#!/usr/bin/python3
"""Logs every translucency level that X clients started after it give their
windows, and reads such logs.

    opacity_log.py record          prints "ready", then one line per request:
                                   "<ms> <window> level <0..255>", "<ms> <window> opaque"
                                   (property removed) or "<ms> <window> destroyed"
    opacity_log.py fadeout LOG WINDOW
                                   checks that WINDOW's last levels are one whole
                                   fade-out 240 -> 0; prints what was seen otherwise

Watching the property with PropertyNotify loses levels: a 241-step fade-out
is over, and the window gone, before a watcher can read the value back. The
X RECORD extension hands over each request as the client sent it instead.
Standard library only; talks to the local X server of $DISPLAY without
authentication, as the private test desktops run it.
"""
import os
import socket
import struct
import sys
import time

LEVEL_UNIT = 0x01010101  # Qt writes level L as L * 0x01010101
DESTROY_WINDOW, CHANGE_PROPERTY, DELETE_PROPERTY = 4, 18, 19
FROM_CLIENT, START_OF_DATA = 1, 4


def connect():
    display = os.environ.get("DISPLAY", "")
    if not display.startswith(":"):
        sys.exit(f"opacity_log: needs a local DISPLAY, got {display!r}")
    number = display[1:].split(".")[0]
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(f"/tmp/.X11-unix/X{number}")
    sock.sendall(struct.pack("<BxHHHH2x", 0x6C, 11, 0, 0, 0))
    head = read_exactly(sock, 8)
    body = read_exactly(sock, struct.unpack_from("<H", head, 6)[0] * 4)
    if head[0] != 1:
        sys.exit("opacity_log: the X server refused the connection: " + body.decode(errors="replace"))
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
        sys.exit(f"opacity_log: X error {head[1]} for request {request[0]}")
    return head + read_exactly(sock, struct.unpack_from("<I", head, 4)[0] * 4)


def record():
    control, id_base, id_mask = connect()
    name = padded("RECORD")
    reply = round_trip(control, struct.pack("<BxHH2x", 98, 2 + len(name) // 4, 6) + name)
    if not reply[8]:
        sys.exit("opacity_log: the X server has no RECORD extension")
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
    data.sendall(struct.pack("<BBHI", record_op, 5, 2, context))
    out = sys.stdout
    start = time.monotonic()
    while True:
        try:
            head = read_exactly(data, 32)
            # Events reach every connection too (MappingNotify whenever
            # xdotool remaps a key); only generic events carry more bytes.
            if head[0] & 0x7F == 35 or head[0] == 1:
                body = read_exactly(data, struct.unpack_from("<I", head, 4)[0] * 4)
        except EOFError:
            return
        if head[0] != 1:
            continue
        category = head[1]
        if category == START_OF_DATA:
            print("ready", file=out, flush=True)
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
                print(f"{ms} {struct.unpack_from('<I', request, 4)[0]} destroyed", file=out)
            elif op in (CHANGE_PROPERTY, DELETE_PROPERTY):
                window, prop = struct.unpack_from("<II", request, 4)
                if prop != opacity:
                    continue
                if op == DELETE_PROPERTY:
                    print(f"{ms} {window} opaque", file=out)
                else:
                    value = struct.unpack_from("<I", request, 24)[0]
                    level = value // LEVEL_UNIT if value % LEVEL_UNIT == 0 else f"raw:{value}"
                    print(f"{ms} {window} level {level}", file=out)
        out.flush()


def fadeout(log, window):
    """Whole fade-out 240 -> 0 at the end of the window's levels, run once.

    Between its steps the fade-in timer may still tick, adding 5 to the
    level just set; those writes are allowed anywhere. A second fade-out,
    nested or after the first, shows as a level that is neither."""
    levels = []
    destroyed = False  # nothing after that belongs to this window
    with open(log) as f:
        for line in f:
            parts = line.split()
            if len(parts) < 3 or parts[1] != str(window) or destroyed:
                continue
            if parts[2] == "level":
                levels.append(int(parts[3]) if parts[3].isdigit() else parts[3])
            elif parts[2] == "opaque":
                levels.append(255)
            elif parts[2] == "destroyed":
                destroyed = True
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


def main():
    if sys.argv[1:2] == ["record"]:
        try:
            record()
        except (BrokenPipeError, KeyboardInterrupt):
            pass
    elif sys.argv[1:2] == ["fadeout"] and len(sys.argv) == 4:
        problem = fadeout(sys.argv[2], sys.argv[3])
        if problem:
            print(problem)
            sys.exit(1)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
