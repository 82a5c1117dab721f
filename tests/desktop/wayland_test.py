#!/usr/bin/python3
"""The game on a headless Wayland compositor: it starts, stays up, prints
nothing (no warnings about positions, opacity or the tray it cannot have
there) and ends cleanly with code 0 when asked to terminate.

    wayland_test.py PROGRAM     (exit 77: weston cannot start here)"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_support import Game, Report, wait_for  # noqa: E402

SOCKET = "vornal-test"
STAYS_UP = 1.5  # seconds the game must keep running by itself
SKIP = 77


def main():
    program = sys.argv[1]
    report = Report()
    runtime = tempfile.mkdtemp(prefix="vornal-wayland.")
    os.chmod(runtime, 0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    os.environ.pop("DISPLAY", None)
    log = open(os.path.join(runtime, "weston.log"), "w")
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=" + SOCKET, "--idle-time=0",
                               "--no-config"], stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    log.close()
    game = None
    try:
        if not wait_for(lambda: os.path.exists(os.path.join(runtime, SOCKET)), 5, 0.05):
            with open(os.path.join(runtime, "weston.log")) as f:
                print("SKIP: weston could not start here\n" + f.read())
            return SKIP
        game = Game(program, runtime, "game", env={"WAYLAND_DISPLAY": SOCKET, "QT_QPA_PLATFORM": "wayland"})
        code = game.wait(STAYS_UP)
        if code is not None:
            report.fail("the game stays up", "running after %.1f s" % STAYS_UP,
                        "ended by itself with code %d: %s" % (code, game.output("out") + game.output("err")))
            return report.finish()
        game.signal(signal.SIGTERM)
        code = game.wait(5)
        if code is None:
            report.fail("the game ends after SIGTERM", "exit within 5 s", "still running")
            game.kill()
            return report.finish()
        report.check("exit code after SIGTERM", 0, code)
        report.check("the game printed nothing", "", game.output("out") + game.output("err"))
    finally:
        if game:
            game.kill()
        weston.terminate()
        weston.wait(5)
        shutil.rmtree(runtime, ignore_errors=True)
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
