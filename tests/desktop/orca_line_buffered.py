#!/usr/bin/python3
"""Runs Orca with its debug log written line by line, so that a test can
follow what it says as it says it. The arguments are Orca's; one of them is
--debug-file=FILE."""
import builtins
import runpy
import sys

log = next(a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--debug-file="))
plain_open = builtins.open


def open_line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if file == log and "w" in mode:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **kwargs)


builtins.open = open_line_buffered
sys.argv = ["/usr/bin/orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
