#!/usr/bin/python3
"""Plays a whole game by keyboard while Orca listens, and checks what Orca
says at each step from its debug log (one "SPEECH OUTPUT" line per
utterance). Also checks on the accessibility bus that a hint on screen is a
tool tip named by its text: a product's, the status line's "Lo", and the
tray icon's.

On a private desktop with a window manager, a compositor and a tray host,
its own session bus and accessibility bus. Orca gets a preferences folder
of its own and no speech synthesiser: it still writes every utterance to
its debug log, and that is what the checks read. The log stays in
$ORCA_ARTIFACTS when that is set.

    orca_check.py PROGRAM"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import pyatspi  # noqa: E402

from desktop_support import (AccessibilityBus, Desktop, Game, PrivateDesktop, SessionBus,  # noqa: E402
                             own_pid_namespace, wait_for)
from desktop_support.atspi import app_named, fail, find, named, states, wait_for_object  # noqa: E402

TIMEOUT = 30.0
SKIP = 77


def squeeze(text):
    return " ".join(text.split())


class Speech:
    """Orca's utterances, read from its debug log as it writes them."""

    line = re.compile(r"SPEECH OUTPUT: '(.*)'\s?\{")

    def __init__(self, path):
        self.path = path
        self.heard = 0  # utterances already matched

    def utterances(self):
        with open(self.path, encoding="utf-8", errors="replace") as log:
            return [squeeze(m.group(1)) for m in map(self.line.search, log) if m]

    def expect(self, what, wanted, timeout=TIMEOUT):
        """Waits for an utterance after the last one matched: equal to wanted
        (blanks squeezed), or matching it when it is a compiled pattern."""
        def matches(text):
            return wanted.fullmatch(text) if isinstance(wanted, re.Pattern) else text == squeeze(wanted)

        end = time.time() + timeout
        while True:
            said = self.utterances()
            for i in range(self.heard, len(said)):
                if matches(said[i]):
                    for text in said[self.heard:i + 1]:
                        print(f"    Orca: {text!r}")
                    self.heard = i + 1
                    print(f"ok: {what}")
                    return said[i]
            if time.time() > end:
                print("Orca said, after the last step:")
                for text in said[self.heard:]:
                    print(f"    {text!r}")
                fail(f"{what}: Orca did not say {wanted!r} within {timeout} s")
            time.sleep(0.05)


def key(name):
    print(f"key {name}")
    subprocess.run(["xdotool", "key", name], check=True)


def point_at(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)


def centre(accessible):
    x, y, w, h = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x + w // 2, y + h // 2


def focused(root):
    return find(root, lambda a: a.getRoleName() == "check box" and states(a).contains(pyatspi.STATE_FOCUSED))


def shown_tool_tip(app, text):
    for i in range(app.childCount):
        tip = app.getChildAtIndex(i)
        if tip is not None and tip.getRoleName() == "tool tip" and tip.name == text:
            s = states(tip)
            if s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE):
                return tip
    return None


def check_tool_tip(app, what, text, x, y):
    point_at(x, y)
    wait_for_object(f"{what}: a showing tool tip named {text!r}", lambda: shown_tool_tip(app, text))
    print(f"ok: {what} is a tool tip named {text!r}")
    point_at(1, 600)  # off every window: the hint goes
    wait_for_object(f"{what}: the tool tip gone", lambda: not shown_tool_tip(app, text))


def score_label(main):
    box = find(main, lambda a: a.getRoleName() == "panel" and a.name.strip() == "Набранные баллы")
    return find(box, lambda a: a.getRoleName() == "label")


def checks(log, desk):
    speech = Speech(log)
    point_at(1, 600)
    app = wait_for_object("the game on the accessibility bus", lambda: app_named("vornal"))
    main = wait_for_object("the main window", lambda: find(app, named("frame", "Ворналь")))
    speech.expect("the main window is announced", "Ворналь frame.")
    speech.expect("and its first control", "Сброс баллов push button.")


    def open_set(menu_key, set_item, window_title, first_group):
        print(f"--- {menu_key}: Писатель → {set_item}")
        key(menu_key)
        speech.expect(f"{menu_key} highlights the first menu", "Выбрать Профессию.")
        key("Down")
        speech.expect("Down opens it at the first profession", "Писатель.")
        key("Right")
        speech.expect("Right opens the profession's menu", "Обычное железо.")
        if set_item != "Обычное железо":
            key("Down")
            speech.expect("Down moves to the next set", f"{set_item}.")
        key("Return")
        speech.expect("the hardware window is announced", f"{window_title} frame.")
        speech.expect("with its first category", f"{first_group} panel.")
        return wait_for_object(f"the window {window_title}", lambda: find(app, named("frame", window_title)))


    def pick_all(window):
        """Space on the focused product of each of the five categories."""
        for k in range(1, 6):
            box = wait_for_object(f"a focused product in category {k}", lambda: focused(window))
            caption = box.name
            speech.expect(f"category {k}: the focused product", f"{caption} check box not checked.")
            if k == 1:
                # Entering a window, the first product's full description follows.
                speech.expect("and its full description", re.compile(re.escape(squeeze(box.description)) + r"\.?"))
            before = score_label(main).name
            key("space")
            speech.expect(f"{caption!r} picked: its state", "checked")
            score = wait_for_object("the new score", lambda: (lambda s: s if s != before else None)(score_label(main).name))
            speech.expect(f"{caption!r} picked: the new score", f"notification Набранные баллы {score}.")
            if not states(box).contains(pyatspi.STATE_CHECKED):
                fail(f"{caption!r} is not checked after Space")
        return int(score_label(main).name)


    form2 = open_set("alt", "Обычное железо", "Основное железо", " Процессоры ")

    # The hints, while this window is in front: a product's and the status line's.
    product = find(form2, named("check box", "Intel Pentium E5200"))
    check_tool_tip(app, "a product's hint", product.description, *centre(product))
    status = find(form2, named("label", "Сейчас Вы выбираете основное железо для писателя!"))
    check_tool_tip(app, "the status line's hint", "Lo", *centre(status))

    total = pick_all(form2)

    print("--- back to the main window")
    key("alt+Tab")
    speech.expect("the main window comes back", "Ворналь frame.")
    form3 = open_set("F10", "Дополнительное железо", "Дополнительное железо", " Мониторы ")
    total = pick_all(form3)

    print("--- back to the main window, reset twice")
    key("alt+Tab")
    speech.expect("the main window comes back", "Ворналь frame.")
    speech.expect("with the focus where it was", "Сброс баллов push button.")
    key("space")
    speech.expect("the first reset press counts every pick once more",
                  f"notification Набранные баллы {total}.")
    key("space")
    speech.expect("the second press clears the score", "notification Набранные баллы 0.")

    print("--- the tray icon's hint")
    icon = wait_for_object("the tray icon in the notification area", desk.tray_icon)
    check_tool_tip(app, "the tray icon's hint", "Ворналь", icon[1], icon[2])
    print("orca: all checks passed")


PREFERENCES = """{"general": {"speechServerFactory": "", "enableBraille": false, "enableBrailleMonitor": false},
 "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"]}}}
"""
# Qt waits 100 ms for the reader to say whether it wants a key; a reader busy
# with a reset's hundred state changes answers later, Qt says so and hands
# the key on all the same. Anything else printed is a fault.
TOLERATED_ERR = r"^QSpiApplication::keyEventError .*NoReply"


def main():
    program = sys.argv[1]
    # Orca refuses to start while another Orca of this user runs, on any
    # display; in a PID namespace of its own it sees none.
    namespace, why = own_pid_namespace()
    if namespace is None:
        print("SKIP: no PID namespace of its own for Orca here: " + why)
        return SKIP
    work = tempfile.mkdtemp(prefix="vornal-orca.")
    here = os.path.dirname(os.path.abspath(__file__))
    log = os.path.join(work, "orca.log")
    os.mkdir(os.path.join(work, "prefs"))
    with open(os.path.join(work, "prefs", "user-settings.conf"), "w") as f:
        f.write(PREFERENCES)
    status = 0
    try:
        with PrivateDesktop(wm=True, compositor=True, tray=True), SessionBus(), AccessibilityBus():
            orca = Game(namespace[0], work, "orca", bus=True,
                        args=(*namespace[1:], sys.executable, os.path.join(here, "orca_line_buffered.py"),
                              "-u", os.path.join(work, "prefs"), "--debug-file=" + log))

            def orca_ready():
                try:
                    with open(log, errors="replace") as f:
                        return "SPEECH OUTPUT" in f.read()
                except OSError:
                    return False
            try:
                if not wait_for(orca_ready, 60, 0.05):
                    print("FAIL: Orca did not start\n" + orca.output("out") + orca.output("err"))
                    return 1
                game = Game(program, work, "game", bus=True)
                try:
                    checks(log, Desktop())
                except SystemExit as e:  # a failed check
                    print(e, flush=True)
                    status = 1
                problems = game.end_problems(tolerated=TOLERATED_ERR)
                print("\n".join(problems))
                status = status or bool(problems)
            finally:
                orca.kill()  # the namespace, and Orca in it, goes with its first process
        artifacts = os.environ.get("ORCA_ARTIFACTS")
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            shutil.copy(log, artifacts)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
