"""The command line of a script whose cases are table rows, one CTest test
each (tests/CMakeLists.txt: vornal_add_table_tests)."""
import os
import sys


def row_and_program(rows, argv=None, unsanitized=()):
    """`--list` prints the rows' names, one a line, and ends the script;
    `--list-unsanitized` those of unsanitized, rows that only a program
    built without the sanitizers can serve; `ROW PROGRAM` returns both.
    Anything else ends it with the usage."""
    argv = sys.argv if argv is None else argv
    rows, unsanitized = list(rows), list(unsanitized)
    if argv[1:] in (["--list"], ["--list-unsanitized"]):
        print("\n".join(rows if argv[1] == "--list" else unsanitized))
        sys.exit(0)
    if len(argv) != 3 or argv[1] not in rows + unsanitized:
        name = os.path.basename(argv[0])
        sys.exit("usage: %s --list | --list-unsanitized | %s ROW PROGRAM\nrows: %s" % (
            name, name, " ".join(rows + unsanitized)))
    return argv[1], argv[2]
