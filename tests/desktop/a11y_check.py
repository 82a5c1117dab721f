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

from desktop_support import AccessibilityBus, Game, PrivateDesktop, SessionBus  # noqa: E402
from desktop_support.atspi import app_named, expect, find, named, wait_for_object  # noqa: E402


def checks():
    app = wait_for_object("the application", lambda: app_named("vornal"))
    main = wait_for_object("the main window", lambda: find(app, named("frame", "Ворналь")))
    expect("main window title", main.name, "Ворналь")

    reset = find(main, named("push button", "Сброс баллов"))
    expect("reset button is focusable", reset.getState().contains(pyatspi.STATE_FOCUSABLE), True)
    slider = find(main, lambda a: a.getRoleName() == "slider")
    expect("track bar value", slider.queryValue().currentValue, 240.0)

    writer = find(main, named("menu item", "Писатель"))
    basic = find(writer, named("menu item", "Обычное железо"))
    basic.queryAction().doAction(0)

    form2 = wait_for_object("the basic hardware window", lambda: find(app, named("frame", "Основное железо")))
    # A status bar to screen readers, named by its text.
    status = wait_for_object("the status line", lambda: find(form2, named("status bar", "Сейчас Вы выбираете основное железо для писателя!")))
    expect("status line", status.name, "Сейчас Вы выбираете основное железо для писателя!")

    box = find(form2, named("check box", "Intel Pentium E5200"))
    expect("check box description", box.description, "Intel Pentium E5200 2.5 GHz 800MHz 2Mb LGA775 OEM")
    trailing = find(form2, named("check box", "AMD Sempron LE-1250 "))
    expect("caption with its trailing blank", trailing.name, "AMD Sempron LE-1250 ")

    box.queryAction().doAction(0)  # the player's pick, worth 9 for the writer
    score = wait_for_object("the new score", lambda: find(main, lambda a: a.getRoleName() == "label" and a.name == "9"))
    expect("score after the pick", score.name, "9")
    expect("picked item checked", box.getState().contains(pyatspi.STATE_CHECKED), True)
    expect("its category locked", trailing.getState().contains(pyatspi.STATE_ENABLED), False)
    print("a11y: all checks passed")


def main():
    program = sys.argv[1]
    status = 0
    with tempfile.TemporaryDirectory(prefix="vornal-a11y.") as tmp, \
            PrivateDesktop(wm=True), SessionBus(), AccessibilityBus():
        game = Game(program, tmp, "a11y", env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}, bus=True)
        try:
            checks()
        except SystemExit as e:  # a failed check
            print(e, flush=True)
            status = 1
        problems = game.end_problems()
        print("\n".join(problems))
        status = status or bool(problems)
    return status


if __name__ == "__main__":
    sys.exit(main())
