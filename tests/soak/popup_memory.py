#!/usr/bin/python3
"""The program's memory across thousands of menu popups on a private desktop:
after the first few hundred, which fill Qt's caches, the resident size
stays put. A popup that leaves something behind (a cached pixmap under a
key never asked for again, a connection that is never dropped) shows here
as a steady climb of about a kilobyte a popup.

    popup_memory.py --list
    popup_memory.py ROW PROGRAM"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_support import MAIN, Desktop, Game, PrivateDesktop, Report, row_and_program, wait_for, xdotool  # noqa: E402

WARM_UP = 300    # round trips before the first reading
MEASURED = 3000  # round trips at the second reading
BOUND_KB = 300   # the most the resident size may grow in between

# Alt enters the menu bar, Down opens "Выбрать Профессию", Right its first
# submenu, Left closes that, Escape the menu, Escape leaves the menu bar:
# two popups, each highlighted item painted.
ROUND_TRIPS = {
    "keyboard": ["alt", "Down", "Right", "Left", "Escape", "Escape"],
}


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return None


def main():
    row, program = row_and_program(ROUND_TRIPS)
    keys = ROUND_TRIPS[row]
    os.environ["LC_ALL"] = "C.UTF-8"
    report = Report(os.environ.get("TEST_ARTIFACTS"))
    with tempfile.TemporaryDirectory(prefix="vornal-popups.") as tmp, PrivateDesktop(wm=True, compositor=True):
        desk = Desktop()
        game = Game(program, tmp, "popups")
        try:
            main_window = wait_for(lambda: (lambda w: w if w and desk.viewable(w) else None)(
                desk.titled(game.pid, MAIN)), 30)  # a loaded machine: this measures memory, not time
            if not report.verify("the main window is shown", main_window, "none"):
                return report.finish()
            xdotool("windowactivate", "--sync", main_window.id)
            done = 0
            readings = {}
            for mark in (WARM_UP, MEASURED):
                while done < mark:
                    batch = min(mark - done, 100)
                    xdotool("key", "--delay", 3, *(keys * batch))
                    done += batch
                    if not game.running():
                        break
                # The last keys answered, the heap settled.
                time.sleep(1)
                if not game.running():
                    report.fail("the program runs through %d round trips" % mark, "running", "ended")
                    return report.finish()
                readings[mark] = rss_kb(game.pid)
                report.log("after %d round trips (%d popups): RSS %d kB" % (mark, 2 * mark, readings[mark]))
            grown = readings[MEASURED] - readings[WARM_UP]
            report.verify("RSS grows at most %d kB from %d to %d round trips" % (BOUND_KB, WARM_UP, MEASURED),
                          grown <= BOUND_KB, "%d kB" % grown)
            report.check("the menus are closed again", [], [w.id for w in desk.popups(game.pid)])
            report.check("the main window is still shown", True, desk.viewable(main_window))
            game.end(report, timeout=10, streams=("err",))
        finally:
            game.kill()
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
