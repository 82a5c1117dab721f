"""What the desktop tests share: a private X desktop that always goes away,
the game as a process, its windows as the X server and the window manager
know them (python3-xlib), input, X RECORD of translucency levels, the
accessibility bus, and the checks' report.

Tests put tests/ on sys.path and import from here; nothing here keeps state
in globals, every helper returns what it found."""

import os

# The desktop settings of everything a test starts (the accessibility bus,
# Orca, panels) in memory: Orca switches the user's screen-reader setting on,
# and every accessibility bus started after it, in any test, would then tell
# the game a screen reader runs. Nor does the user's own setting reach a test.
os.environ["GSETTINGS_BACKEND"] = "memory"

from .waiting import wait_for
from .report import Report
from .session import AccessibilityBus, HeadlessWayland, PrivateDesktop, SessionBus, on_private_desktop, own_pid_namespace
from .xwin import Desktop, LEVEL_UNIT, near, xdotool
from .game import Game, EXIT_BOUND
from .table import row_and_program

MAIN = "Ворналь"
FORM2 = "Основное железо"
FORM3 = "Дополнительное железо"
ABOUT = "О программе"
HELP = "Справка"

__all__ = ["wait_for", "Report", "PrivateDesktop", "SessionBus", "AccessibilityBus", "HeadlessWayland", "on_private_desktop",
           "own_pid_namespace", "Desktop", "LEVEL_UNIT", "near",
           "xdotool", "Game", "EXIT_BOUND", "row_and_program", "MAIN", "FORM2", "FORM3", "ABOUT", "HELP"]
