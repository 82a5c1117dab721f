#!/usr/bin/python3
"""Reads the running game through AT-SPI, as a screen reader would, and
plays one pick through accessible actions only: on a private desktop with
a window manager, its own session bus and accessibility bus.

    a11y_check.py PROGRAM"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pyatspi  # noqa: E402

from desktop_support import AccessibilityBus, Game, PrivateDesktop, Report, SessionBus  # noqa: E402
from desktop_support.atspi import app_named, find, named, wait_for_object  # noqa: E402


def checks(report):
    app = wait_for_object(report, "the application", lambda: app_named("vornal"))
    main = wait_for_object(report, "the main window", lambda: find(app, named("frame", "Ворналь")))
    report.require("main window title", "Ворналь", main.name)

    reset = find(main, named("push button", "Сброс баллов"))
    report.require("reset button is focusable", True, reset.getState().contains(pyatspi.STATE_FOCUSABLE))
    slider = find(main, lambda a: a.getRoleName() == "slider")
    report.require("track bar value", 240.0, slider.queryValue().currentValue)

    writer = find(main, named("menu item", "Писатель"))
    basic = find(writer, named("menu item", "Обычное железо"))
    basic.queryAction().doAction(0)

    form2 = wait_for_object(report, "the basic hardware window", lambda: find(app, named("frame", "Основное железо")))
    # A status bar to screen readers, named by its text.
    status = wait_for_object(report, "the status line", lambda: find(form2, named("status bar", "Сейчас Вы выбираете основное железо для писателя!")))
    report.require("status line", "Сейчас Вы выбираете основное железо для писателя!", status.name)

    box = find(form2, named("check box", "Intel Pentium E5200"))
    report.require("check box description", "Intel Pentium E5200 2.5 GHz 800MHz 2Mb LGA775 OEM", box.description)
    trailing = find(form2, named("check box", "AMD Sempron LE-1250 "))
    report.require("caption with its trailing blank", "AMD Sempron LE-1250 ", trailing.name)

    box.queryAction().doAction(0)  # the player's pick, worth 9 for the writer
    score = wait_for_object(report, "the new score", lambda: find(main, lambda a: a.getRoleName() == "label" and a.name == "9"))
    report.require("score after the pick", "9", score.name)
    report.require("picked item checked", True, box.getState().contains(pyatspi.STATE_CHECKED))
    report.require("its category locked", False, trailing.getState().contains(pyatspi.STATE_ENABLED))
    print("a11y: all checks passed")


def main():
    program = sys.argv[1]
    report = Report()
    with tempfile.TemporaryDirectory(prefix="vornal-a11y.") as tmp, \
            PrivateDesktop(wm=True), SessionBus(), AccessibilityBus():
        game = Game(program, tmp, "a11y", env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}, bus=True)
        try:
            checks(report)
        except Report.Stop:  # a failed check the rest depends on
            pass
        game.end(report, timeout=10, streams=("err",))
    return report.finish()


if __name__ == "__main__":
    sys.exit(main())
