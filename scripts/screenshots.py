#!/usr/bin/python3
"""The README's screenshots from the running game; see scripts/screenshots.

    screenshots.py PROGRAM DOCS"""

import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from desktop_support import (FORM2, FORM3, HELP, ABOUT, MAIN, Desktop, Game,  # noqa: E402
                             on_private_desktop, wait_for, xdotool)

program, docs = sys.argv[1], sys.argv[2]
on_private_desktop(["--full", "--size", "1280x1024"])
desk = Desktop()
tmp = tempfile.mkdtemp(prefix="vornal-shots.")
CLIENT_H = 377  # the main window's client area, under its menu bar


def settle():
    """Time for fades and the compositor."""
    time.sleep(0.8)


def shot(name, x, y, w, h):
    """That part of the screen as the compositor shows it, into docs/NAME."""
    path = os.path.join(docs, name)
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path],
                   check=True)
    print("wrote", path)


def frame_shot(name, win, margin=0):
    (x, y, w, h), _top = desk.frame(win)
    shot(name, x - margin, y - margin, w + 2 * margin, h + 2 * margin)


def shown(title):
    win = wait_for(lambda: desk.titled(game.pid, title), 10)
    if not win or not wait_for(lambda: desk.viewable(win), 5):
        sys.exit("%s did not show" % title)
    settle()
    return win


def menu(main, *keys):
    xdotool("windowactivate", "--sync", main.id)
    xdotool("key", "--delay", 80, "alt", *keys)


def close(win):
    xdotool("windowactivate", "--sync", win.id)
    xdotool("key", "--clearmodifiers", "alt+F4")
    wait_for(lambda: not desk.viewable(win), 3)


game = Game(program, tmp, "shots")
try:
    main = shown(MAIN)
    # Out of the way: no hover, no hint.
    xdotool("mousemove", 1279, 1023)
    settle()
    frame_shot("form1.png", main, margin=10)

    menu(main, "Down", "Right", "Return")
    form2 = shown(FORM2)
    frame_shot("form2.png", form2)
    # A product's hint, over its window.
    x, y, _w, _h = desk.client(form2)
    xdotool("mousemove", x + 60, y + 56 + 24 * 4 + 9)
    tip = wait_for(lambda: next(iter(desk.tooltips(game.pid)), None), 3)
    if tip:
        settle()
        shot("hint.png", x - 1, y + 30, 600, 230)
    xdotool("mousemove", 1279, 1023)

    menu(main, "Down", "Right", "Down", "Return")
    form3 = shown(FORM3)
    frame_shot("form3.png", form3)
    close(form3)

    # The main window made translucent with its track bar, over the basic hardware window.
    xdotool("windowactivate", "--sync", main.id)
    mx, my, _mw, mh = desk.client(main)
    xdotool("mousemove", mx + 200, my + mh - (CLIENT_H - 320), "click", 1)
    xdotool("key", "--delay", 40, *(["Down"] * 60))
    xdotool("mousemove", 1279, 1023)
    settle()
    (fx, fy, _fw, _fh), _top = desk.frame(main)
    shot("translucent.png", fx - 250, fy - 20, 560, 470)
    xdotool("key", "End")
    close(form2)

    # About and Help over the bare desktop: the main window out of their way.
    xdotool("windowmove", main.id, 900, 560)
    settle()
    menu(main, "Right", "Return")
    about = shown(ABOUT)
    (ax, ay, aw, ah), _top = desk.frame(about)
    (fx, fy, fw, fh), _top = desk.frame(main)
    if ax < fx + fw and fx < ax + aw and ay < fy + fh and fy < ay + ah:
        # Centred on the main window: moved aside as the player would.
        xdotool("windowmove", about.id, 300, 200)
        settle()
    frame_shot("about.png", about)
    close(about)

    # Справка: its button, at the bottom of the main window's client area.
    xdotool("windowactivate", "--sync", main.id)
    mx, my, _mw, mh = desk.client(main)
    xdotool("mousemove", mx + 112, my + mh - (CLIENT_H - 356), "click", 1)
    help_win = shown(HELP)
    xdotool("mousemove", 1279, 1023)
    settle()
    frame_shot("help.png", help_win)
    close(help_win)
finally:
    game.stop()
