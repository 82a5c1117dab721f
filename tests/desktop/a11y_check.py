#!/usr/bin/python3
"""Reads the running game through AT-SPI, as a screen reader would, and
plays one pick through accessible actions only."""
import sys
import time

import pyatspi


def wait_for(what, probe, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = probe()
        except Exception:  # objects come and go while the program starts
            found = None
        if found:
            return found
        time.sleep(0.1)
    sys.exit(f"FAIL: {what} not found within {timeout} s")


def find(root, predicate, depth=0):
    if root is None or depth > 12:
        return None
    if predicate(root):
        return root
    for i in range(root.childCount):
        hit = find(root.getChildAtIndex(i), predicate, depth + 1)
        if hit:
            return hit
    return None


def named(role, name):
    return lambda a: a.getRoleName() == role and a.name == name


def expect(what, seen, wanted):
    if seen != wanted:
        sys.exit(f"FAIL: {what}: expected {wanted!r}, saw {seen!r}")
    print(f"ok: {what} = {seen!r}")


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    return next((a for a in desktop if a is not None and a.name == name), None)


app = wait_for("the application", lambda: app_named("vornal"))
main = wait_for("the main window", lambda: find(app, named("frame", "Ворналь")))
expect("main window title", main.name, "Ворналь")

reset = find(main, named("push button", "Сброс баллов"))
expect("reset button is focusable", reset.getState().contains(pyatspi.STATE_FOCUSABLE), True)
slider = find(main, lambda a: a.getRoleName() == "slider")
expect("track bar value", slider.queryValue().currentValue, 240.0)

writer = find(main, named("menu item", "Писатель"))
basic = find(writer, named("menu item", "Обычное железо"))
basic.queryAction().doAction(0)

form2 = wait_for("the basic hardware window", lambda: find(app, named("frame", "Основное железо")))
status = wait_for("the status line", lambda: find(form2, named("label", "Сейчас Вы выбираете основное железо для писателя!")))
expect("status line", status.name, "Сейчас Вы выбираете основное железо для писателя!")

box = find(form2, named("check box", "Intel Pentium E5200"))
expect("check box description", box.description, "Intel Pentium E5200 2.5 GHz 800MHz 2Mb LGA775 OEM")
trailing = find(form2, named("check box", "AMD Sempron LE-1250 "))
expect("caption with its trailing blank", trailing.name, "AMD Sempron LE-1250 ")

box.queryAction().doAction(0)  # the player's pick, worth 9 for the writer
score = wait_for("the new score", lambda: find(main, lambda a: a.getRoleName() == "label" and a.name == "9"))
expect("score after the pick", score.name, "9")
expect("picked item checked", box.getState().contains(pyatspi.STATE_CHECKED), True)
expect("its category locked", trailing.getState().contains(pyatspi.STATE_ENABLED), False)
print("a11y: all checks passed")
