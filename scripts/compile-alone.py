#!/usr/bin/env python3
"""Compiles each of our headers, and each source the build gives the
precompiled header, on its own: so each includes what it uses.

    scripts/compile-alone.py ROOT DB OUT_DIR

Reads the compile database DB of a build tree and compiles, with the
command the build uses minus the precompiled header, -fsyntax-only:

- every source under ROOT/src, ROOT/tests and ROOT/bench that the build
  compiles with the precompiled header (the others the build already
  compiles alone);
- every header under those folders, through a generated one-line source in
  OUT_DIR, with the command of a source beside it (or in the nearest folder
  above). Even one that a source includes first, before anything else: a
  template the header uses on a type it only declares is instantiated at
  the end of that source, after the source's own includes have completed
  the type.

Why: the precompiled header holds the Qt headers most of our files use, so
a file that forgets to include one builds anyway, until the tree is built
with VORNAL_PCH=OFF. clang-tidy cannot tell either, as scripts/lint has it
read each library's sources as one. Prints each file that fails with what
the compiler said, and exits 1 then.
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

OURS = ("src", "tests", "bench")
# What the compiler says of one file: its first errors are the ones that count.
MAX_LINES = 40
HEADER = re.compile(r"\.(h|hpp)$")


def arguments_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def syntax_only(args, source):
    """The compiler's arguments for reading source alone, -fsyntax-only (no
    object, no dependency file, no precompiled header; source last), and
    whether args had the precompiled header."""
    out, used_pch, n = [], False, 0
    while n < len(args):
        arg = args[n]
        following = args[n + 1] if n + 1 < len(args) else ""
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            n += 1
        elif arg == "-include" and following.endswith("cmake_pch.hxx"):
            used_pch = True
            n += 1
        elif arg not in ("-c", "-MD", "-MMD", "-Winvalid-pch", source):
            out.append(arg)
        n += 1
    return out + ["-fsyntax-only", source], used_pch


def main():
    root, db, out_dir = sys.argv[1:4]
    root = os.path.realpath(root)
    with open(db) as f:
        entries = json.load(f)

    jobs = []  # (what it checks, directory, arguments)
    commands_by_folder = {}  # folder -> (directory, arguments with the source at the end)
    seen = set()
    for entry in entries:
        spelt = entry["file"]
        source = os.path.realpath(os.path.join(entry["directory"], spelt))
        relative = os.path.relpath(source, root)
        if relative.split(os.sep)[0] not in OURS or source in seen:
            continue
        seen.add(source)
        args = arguments_of(entry)
        alone, used_pch = syntax_only(args, spelt)
        commands_by_folder.setdefault(os.path.dirname(source), (entry["directory"], alone))
        if used_pch:
            jobs.append((relative, entry["directory"], alone))

    headers = sorted(
        os.path.join(folder, name)
        for top in OURS
        for folder, _subfolders, files in os.walk(os.path.join(root, top))
        for name in files
        if HEADER.search(name))
    os.makedirs(out_dir, exist_ok=True)
    header_jobs = 0
    for header in headers:
        folder = os.path.dirname(header)
        while folder not in commands_by_folder and folder != root:
            folder = os.path.dirname(folder)
        if folder not in commands_by_folder:
            print("compile-alone: no source near %s to take a command from" % header, file=sys.stderr)
            return 1
        directory, alone = commands_by_folder[folder]
        relative = os.path.relpath(header, root)
        unit = os.path.join(out_dir, relative.replace(os.sep, "_") + ".cpp")
        with open(unit, "w") as f:
            f.write('#include "%s"\n' % header)
        jobs.append((relative, directory, alone[:-1] + [unit]))
        header_jobs += 1

    if not jobs:
        print("compile-alone: nothing of ours in %s" % db, file=sys.stderr)
        return 1
    print("compile-alone: %d sources and %d headers, each alone" % (len(jobs) - header_jobs, header_jobs))

    def run(job):
        what, directory, args = job
        result = subprocess.run(args, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return what, result.returncode, result.stdout

    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(os.sched_getaffinity(0))) as pool:
        for what, status, output in pool.map(run, jobs):
            if status != 0 or output.strip():
                failed.append(what)
                lines = output.rstrip("\n").split("\n")
                if len(lines) > MAX_LINES:
                    lines = lines[:MAX_LINES] + ["(%d lines more)" % (len(lines) - MAX_LINES)]
                print("compile-alone: %s does not compile alone:" % what)
                print("\n".join(lines))
    if failed:
        print("compile-alone: %d of %d files do not include what they use: %s" % (len(failed), len(jobs), " ".join(failed)))
        return 1
    print("compile-alone: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
