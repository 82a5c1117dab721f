"""The command line of a script whose cases are table rows, one CTest test
each (tests/CMakeLists.txt: vornal_add_table_tests)."""
import os
import sys


def row_and_program(rows, argv=None):
    """`--list` prints the rows' names, one a line, and ends the script;
    `ROW PROGRAM` returns both. Anything else ends it with the usage."""
    argv = sys.argv if argv is None else argv
    rows = list(rows)
    if argv[1:] == ["--list"]:
        print("\n".join(rows))
        sys.exit(0)
    if len(argv) != 3 or argv[1] not in rows:
        name = os.path.basename(argv[0])
        sys.exit("usage: %s --list | %s ROW PROGRAM\nrows: %s" % (name, name, " ".join(rows)))
    return argv[1], argv[2]
