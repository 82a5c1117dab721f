#!/usr/bin/python3
"""The game on a headless Wayland compositor: it starts, stays up, prints
nothing (no warnings about positions, opacity or the tray it cannot have
there) and ends cleanly with code 0 when asked to terminate.

    wayland_test.py PROGRAM     (exit 77: weston cannot start here)"""
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_support import Game, HeadlessWayland, Report  # noqa: E402

SOCKET = "vornal-test"
STAYS_UP = 1.5  # seconds the game must keep running by itself
SKIP = 77


def main():
    program = sys.argv[1]
    report = Report()
    os.environ.pop("DISPLAY", None)
    with HeadlessWayland(SOCKET) as weston, tempfile.TemporaryDirectory(prefix="vornal-wayland-game.") as tmp:
        if not weston.up:
            print("SKIP: weston could not start here\n" + weston.log)
            return SKIP
        game = Game(program, tmp, "game", env={"WAYLAND_DISPLAY": SOCKET, "QT_QPA_PLATFORM": "wayland"})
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


if __name__ == "__main__":
    sys.exit(main())
