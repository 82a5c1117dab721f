"""Waiting on a condition with a deadline, never a fixed sleep."""
import time


def wait_for(predicate, timeout=5.0, step=0.02):
    """Polls until predicate() is true; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(step)
