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

from desktop_support import (AccessibilityBus, Desktop, Game, PrivateDesktop, Report, SessionBus,  # noqa: E402
                             own_pid_namespace, wait_for)
from desktop_support.atspi import app_named, find, named, states, wait_for_object  # noqa: E402

TIMEOUT = 30.0
SKIP = 77


def squeeze(text):
    return " ".join(text.split())


class Speech:
    """Orca's utterances, read from its debug log as it writes them."""

    # An utterance may run over several lines of the log; it ends at a quote
    # before Orca's note on the voice or at the end of a line.
    utterance = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: ?\{|$)", re.DOTALL | re.MULTILINE)

    def __init__(self, path, report):
        self.path = path
        self.report = report
        self.heard = 0  # utterances already matched

    def utterances(self):
        with open(self.path, encoding="utf-8", errors="replace") as log:
            return [squeeze(m.group(1)) for m in self.utterance.finditer(log.read())]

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
                self.report.stop(f"{what}: Orca did not say {wanted!r} within {timeout} s")
            time.sleep(0.05)

    def skip(self, what):
        """Whatever was said so far is not waited for."""
        for text in self.utterances()[self.heard:]:
            print(f"    Orca: {text!r}")
        self.heard = len(self.utterances())
        print(f"ok: {what}")

    def quiet(self, what, seconds):
        """Nothing more said for the given time after the last utterance matched."""
        time.sleep(seconds)
        said = self.utterances()[self.heard:]
        if said:
            self.report.stop(f"{what}: within {seconds} s Orca said {said!r}")
        print(f"ok: {what} ({seconds} s of silence)")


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


def check_tool_tip(report, app, what, text, x, y):
    point_at(x, y)
    wait_for_object(report, f"{what}: a showing tool tip named {text!r}", lambda: shown_tool_tip(app, text))
    print(f"ok: {what} is a tool tip named {text!r}")
    point_at(1, 600)  # off every window: the hint goes
    wait_for_object(report, f"{what}: the tool tip gone", lambda: not shown_tool_tip(app, text))


def score_label(main):
    box = find(main, lambda a: a.getRoleName() == "panel" and a.name.strip() == "Набранные баллы")
    return find(box, lambda a: a.getRoleName() == "label")


def showing(accessible):
    s = states(accessible)
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


QUIET_AFTER_SCORE = 2.5  # seconds a Russian voice needs to say a score whole


def checks(report, log, desk, bus):
    speech = Speech(log, report)
    point_at(1, 600)
    app = wait_for_object(report, "the game on the accessibility bus", lambda: app_named("vornal"))
    main = wait_for_object(report, "the main window", lambda: find(app, named("frame", "Ворналь")))
    speech.expect("the main window is announced", "Ворналь frame.")
    about_the_game = ("Максимум можно набрать 100 баллов. Когда вы закончите выбирать железо, судите сами насколько "
                      "вы хорошо его подобрали, основываясь на кол-ве набранных Вами баллов. Чтобы сделать ресет "
                      "баллов надо нажать на кнопку два раза.")
    speech.expect("with what the game is", about_the_game)
    speech.expect("and its first control", "Сброс баллов push button.")
    report.require("the main window says what the game is", about_the_game, main.description)
    reset = find(main, named("push button", "Сброс баллов"))
    report.require("the reset button tells of the two presses and the score",
                   "Чтобы сделать ресет баллов надо нажать на кнопку два раза. Набранные баллы 0.", reset.description)

    def open_set(menu_key, set_item, window_title, first_group, status):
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
        window = wait_for_object(report, f"the window {window_title}", lambda: find(app, named("frame", window_title)))
        first = wait_for_object(report, "its focused product", lambda: focused(window))
        speech.expect("and its focused product", f"{first.name} check box not checked.")
        speech.expect("with its full description", re.compile(re.escape(squeeze(first.description)) + r"\.?"))
        speech.expect("and then whom the player chooses for", f"notification {status}")
        bar = find(window, named("status bar", status))
        if bar is None:
            report.stop(f"no status bar named {status!r} in {window_title}")
        print(f"ok: the status line is a status bar named {status!r}")
        # Orca counts a key as pressed twice when the one before had the same
        # text within its double-click time: KP_Enter reads "Return", like
        # the Return that opened the window.
        time.sleep(1.0)
        print("key Insert+KP_Enter, twice: Orca's status-bar command")
        subprocess.run(["xdotool", "key", "--delay", "150", "Insert+KP_Enter", "Insert+KP_Enter"], check=True)
        speech.expect("Orca's status-bar command reads it", f"{status} statusbar.")
        speech.expect("with what is picked", f"{status} Ничего не выбрано.")
        return window

    def pick_all(window, status):
        """Space on the focused product of each of the five categories: its
        state, then the new focus (the next category, and after the last one
        the status line), and last of all the new score, heard whole."""
        picked = []
        for k in range(1, 6):
            box = wait_for_object(report, f"a focused product in category {k}", lambda: focused(window))
            caption = box.name
            before = score_label(main).name
            key("space")
            speech.expect(f"{caption!r} picked: its state", "checked")
            picked.append(caption)
            if k < 5:
                group = window.getChildAtIndex(k)
                speech.expect("the focus moves on first, to the next category", f"{group.name} panel.")
                following = wait_for_object(report, "the next focused product", lambda: focused(window))
                speech.expect("and its first product", f"{following.name} check box not checked.")
                if squeeze(following.description) != squeeze(following.name):  # else Orca says it once
                    speech.expect("with its full description",
                                  re.compile(re.escape(squeeze(following.description)) + r"\.?"))
            else:
                speech.expect("the last pick: the focus goes to the status line", f"{status} statusbar.")
                speech.expect("which tells what is picked", f"{status} Выбрано: {', '.join(picked)}.")
            score = wait_for_object(report, "the new score",
                                    lambda: (lambda s: s if s != before else None)(score_label(main).name))
            speech.expect(f"{caption!r} picked: and then the new score", f"notification Набранные баллы {score}.")
            speech.quiet(f"nothing cuts the score {score} short", QUIET_AFTER_SCORE)
            if not states(box).contains(pyatspi.STATE_CHECKED):
                report.stop(f"{caption!r} is not checked after Space")
        bar = find(window, named("status bar", status))
        report.require("the status line tells what is picked", f"{status} Выбрано: {', '.join(picked)}.", bar.description)
        for k in range(1, 6):
            group = window.getChildAtIndex(k - 1)
            boxes = [group.getChildAtIndex(i) for i in range(group.childCount)]
            locked = [b.name for b in boxes if states(b).contains(pyatspi.STATE_SENSITIVE)]
            if locked:
                report.stop(f"category {k}: products still open after the pick: {locked}")
            checked = [b.name for b in boxes if states(b).contains(pyatspi.STATE_CHECKED)]
            report.require(f"category {k}: every product unavailable, the picked one checked", [picked[k - 1]], checked)
        return int(score_label(main).name)

    form2 = open_set("alt", "Обычное железо", "Основное железо", " Процессоры ",
                     "Сейчас Вы выбираете основное железо для писателя!")

    # The hints, while this window is in front: a product's and the status line's.
    product = find(form2, named("check box", "Intel Pentium E5200"))
    check_tool_tip(report, app, "a product's hint", product.description, *centre(product))
    status = find(form2, named("status bar", "Сейчас Вы выбираете основное железо для писателя!"))
    check_tool_tip(report, app, "the status line's hint", "Lo", *centre(status))

    total = pick_all(form2, "Сейчас Вы выбираете основное железо для писателя!")

    print("--- minimised with a screen reader: Alt+Tab brings the game back")
    key("alt+Tab")
    speech.expect("the main window comes back", "Ворналь frame.")
    speech.expect("with the focus where it was", "Сброс баллов push button.")
    window = desk.titled(game_pid[0], "Ворналь")
    subprocess.run(["xdotool", "windowminimize", "--sync", str(window.id)], check=True)
    time.sleep(0.5)
    if not desk.in_client_list(window):
        report.stop("the minimised main window is gone from the window list")
    print("ok: the minimised main window stays in the window list")
    key("alt+Tab")
    speech.expect("Alt+Tab brings it back", "Ворналь frame.")
    speech.expect("with the focus where it was", "Сброс баллов push button.")

    print("--- the screen reader off: the tray as before; on again: the game comes back from the tray")
    bus.set_screen_reader(False)
    time.sleep(0.5)
    if not minimise_into_tray(desk, window):
        report.stop("without a screen reader a minimise hides the main window in the tray (withdrawn, out of "
                    "the window list)", "withdrawn", "WM_STATE %s" % desk.wm_state(window))
    print("ok: without a screen reader a minimise hides the main window in the tray")
    # Only now: a reader turned on while the game still takes the minimise
    # leaves it an ordinary one, which Alt+Tab undoes, and nothing comes back.
    bus.set_screen_reader(True)
    wait_for_object(report, "the main window back from the tray", lambda: desk.viewable(window))
    print("ok: a screen reader turned on brings it back")
    wait_for_object(report, "the main window active again", lambda: states(main).contains(pyatspi.STATE_ACTIVE))
    time.sleep(1)
    speech.skip("what Orca said of the windows coming back")

    form3 = open_set("F10", "Дополнительное железо", "Дополнительное железо", " Мониторы ",
                     "Сейчас Вы выбираете дополнительное железо для писателя!")
    total = pick_all(form3, "Сейчас Вы выбираете дополнительное железо для писателя!")

    print("--- About, read and closed by keyboard")
    key("alt+Tab")
    speech.expect("the main window comes back", "Ворналь frame.")
    key("alt")
    speech.expect("Alt highlights the first menu", "Выбрать Профессию.")
    key("Right")
    speech.expect("Right moves to About", "О программе.")
    key("Return")
    # Orca leaves out labels of fewer than three words, such as the version.
    speech.expect("About opens as a dialog with its texts",
                  "О программе dialog Имя продукта: Ворналь © 2026 Разработчики Ворналя "
                  "Автор ждёт ваших писем и отзывов на странице: Спасибо за игру!")
    speech.expect("its link takes the focus", re.compile(r"https?://\S+ link\."))
    key("Escape")
    speech.expect("Escape hides About", "Ворналь frame.")

    print("--- Help, read line by line")
    key("Tab")
    speech.expect("Tab reaches the Help button", "Справка push button.")
    key("space")
    speech.expect("Help opens as a dialog with its text",
                  "Справка dialog Эта программа предназначена для того чтобы проверить ваши знания в оборудовании "
                  "Чтобы узнать ПОЛНУЮ характеристику оборудования, нужно навести курсор на название и подождать "
                  "немного, выскачит подсказка с полной характеристикой. Чтобы сделать полный сброс балов нужно "
                  "нажать на кнопку в главном окне 2 раза.")
    help_window = wait_for_object(report, "the Help dialog", lambda: find(app, named("dialog", "Справка")))
    view = wait_for_object(report, "the focused text view in Help", lambda: find(
        help_window, lambda a: a.getRoleName() == "text" and states(a).contains(pyatspi.STATE_FOCUSED)))
    if not states(view).contains(pyatspi.STATE_READ_ONLY):
        report.stop("Help's text view is not read-only")
    text = view.queryText()
    report.require("Help's text view holds the text, the caret at its start", (True, 0),
                   (squeeze(text.getText(0, -1)).startswith("Эта программа предназначена"), text.caretOffset))
    key("Down")
    speech.expect("Down: the second line, empty", "blank")
    key("Down")
    speech.expect("Down: the third line", "Чтобы узнать ПОЛНУЮ характеристику оборудования, нужно навести "
                  "курсор на название")
    key("KP_Add")
    for line in ("Чтобы узнать ПОЛНУЮ характеристику оборудования, нужно навести курсор на название",
                 "и подождать немного, выскачит подсказка с полной характеристикой.", "",
                 "Чтобы сделать полный сброс балов нужно нажать на кнопку в главном окне 2 раза"):
        speech.expect("say-all reads on from the caret's line, line by line", line)
    key("Escape")
    speech.expect("Escape hides Help", "Ворналь frame.")
    speech.expect("the focus back on the Help button", "Справка push button.")

    print("--- reset twice")
    key("shift+Tab")
    speech.expect("Shift+Tab back to the reset button", "Сброс баллов push button.")
    key("space")
    speech.expect("the first reset press says what it did",
                  f"notification Выбор снят; чтобы обнулить баллы, нажмите ещё раз. Набранные баллы {total}.")
    key("space")
    speech.expect("the second press clears the score", "notification Набранные баллы 0.")

    print("--- the tray icon's hint")
    icon = wait_for_object(report, "the tray icon in the notification area", desk.tray_icon)
    check_tool_tip(report, app, "the tray icon's hint", "Ворналь", icon[1], icon[2])
    print("orca: all checks passed")


def minimise_into_tray(desk, window, iconic_for=2.0):
    """Minimises the main window until the game has hidden it in the tray.
    Unmapped is not enough: a window minimised the ordinary way is unmapped
    too, and the game hides it in the tray a moment after the window
    manager has minimised it. A minimise the game takes before it has heard
    that the reader is off stays an ordinary one, rightly: the window, left
    iconic, is brought back and minimised again."""
    def in_tray():
        return desk.wm_state(window) is None and not desk.in_client_list(window)
    end = time.monotonic() + TIMEOUT
    minimised_at = None
    while time.monotonic() < end:
        if in_tray():
            return True
        if desk.viewable(window):
            subprocess.run(["xdotool", "windowminimize", "--sync", str(window.id)], check=True)
            minimised_at = time.monotonic()
        elif desk.wm_state(window) == 3:
            if minimised_at is None:
                minimised_at = time.monotonic()
            elif time.monotonic() - minimised_at > iconic_for:
                subprocess.run(["xdotool", "windowactivate", str(window.id)], check=False)
                wait_for(lambda: desk.viewable(window) or in_tray(), 5, 0.05)
                minimised_at = None
        time.sleep(0.05)
    return False


game_pid = [None]


PREFERENCES = """{"general": {"speechServerFactory": "", "enableBraille": false, "enableBrailleMonitor": false},
 "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"]}}}
"""
# Qt waits 100 ms for the reader to say whether it wants a key; a reader busy
# with a reset's hundred state changes answers later, Qt says so and hands
# the key on all the same. A key the reader keeps for itself (Insert of its
# commands) leaves Qt a reply for a key it no longer waits for. Anything else
# printed is a fault.
TOLERATED_ERR = (r"^QSpiApplication::keyEventError .*NoReply"
                 r"|^QSpiApplication::notifyKeyboardListenerCallback with no queued key called")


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
    report = Report()
    try:
        with PrivateDesktop(wm=True, compositor=True, tray=True), SessionBus(), AccessibilityBus() as a11y:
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
                # As the desktop does when the player turns a screen reader on.
                a11y.set_screen_reader(True)
                game = Game(program, work, "game", bus=True)
                game_pid[0] = game.pid
                try:
                    checks(report, log, Desktop(), a11y)
                except Report.Stop:  # a failed check the rest depends on
                    pass
                game.end(report, timeout=10, tolerated=TOLERATED_ERR, streams=("err",))
                status = report.finish()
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
