"""What the screen-reader tests share: finding the game's objects on the
accessibility bus by role and name, and waiting for them with a deadline."""
import pyatspi

from .waiting import wait_for


def wait_for_object(report, what, probe, timeout=20.0):
    """probe()'s first true answer; after timeout seconds a failure in the
    report that stops the checks (Report.Stop)."""
    def safe():
        try:
            return probe()
        except Exception:  # objects come and go while windows open and close
            return None
    found = wait_for(safe, timeout, 0.05)
    if not found:
        report.stop(f"{what} seen within {timeout} s", "seen", "not seen")
    return found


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


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    return next((a for a in desktop if a is not None and a.name == name), None)


def states(accessible):
    # The client library keeps states it was told of; ask the program itself.
    accessible.clearCache()
    return accessible.getState()
