#!/usr/bin/python3
"""Runs Orca with its debug log written line by line, so that a test can
follow what it says as it says it. The arguments are Orca's; one of them is
--debug-file=FILE.

The process is called "vornal-orca", not "orca": an Orca the player starts
while a test runs looks for other Orcas of this user by that name, and must
not find this one."""
import builtins
import ctypes
import runpy
import sys
import types

log = next(a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--debug-file="))
plain_open = builtins.open
PR_SET_NAME = 15


def open_line_buffered(file, mode="r", buffering=-1, *args, **kwargs):
    if file == log and "w" in mode:
        buffering = 1
    return plain_open(file, mode, buffering, *args, **kwargs)


def name_process(_name):
    # Orca names its process through setproctitle when it finds it.
    ctypes.CDLL(None).prctl(PR_SET_NAME, b"vornal-orca", 0, 0, 0)


builtins.open = open_line_buffered
sys.modules["setproctitle"] = types.SimpleNamespace(setproctitle=name_process)
sys.argv = ["/usr/bin/orca"] + sys.argv[1:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
