#!/usr/bin/python3
"""Checks the desktop integration of one build tree, and the Debian packages
dpkg-buildpackage makes of the source.

    package_test.py MODE SOURCE_DIR BUILD_DIR

metadata, install, startup and identity read the build tree; debian-build
builds the packages into BUILD_DIR/tests/package/debian-build, which deb,
lintian and hardening then check. identity exits 77 when no Wayland
compositor starts here: the Wayland app id then goes unchecked."""
import glob
import gzip
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from desktop_support import ABOUT, MAIN, Desktop, Game, HeadlessWayland, PrivateDesktop, Report, wait_for, xdotool  # noqa: E402,E501

APP_ID = "org.vornal.Vornal"
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
VERSION = "3.0"
SKIP = 77
# Found by dpkg-shlibdeps from the binary, and the fonts named by hand.
DEPENDS = ["libqt6widgets6", "libqt6gui6", "libqt6core6", "libqt6dbus6", "libc6", "libxcb1", "libfontconfig1",
           "fonts-liberation2", "fonts-dejavu-core"]
RECOMMENDS = ["qt6-translations-l10n", "xdg-utils", "qt6-wayland"]
BUILDING = [("dpkg-buildpackage", "dpkg-dev"), ("dh", "debhelper"), ("dpkg-deb", "dpkg")]
# Every mode: the tools it needs and the Debian packages they come in.
TOOLS = {
    "metadata": [("desktop-file-validate", "desktop-file-utils"), ("appstreamcli", "appstream"),
                 ("dpkg-parsechangelog", "dpkg-dev")],
    "install": [("appstreamcli", "appstream")],
    "debian-build": BUILDING,
    "deb": [("dpkg-deb", "dpkg"), ("readelf", "binutils")],
    "lintian": [("lintian", "lintian")],
    "hardening": [("dpkg-deb", "dpkg"), ("hardening-check", "devscripts")],
    "startup": [],
    "identity": [("xprop", "x11-utils"), ("xdotool", "xdotool")],
}
# Addresses that can never answer: documentation domains and .invalid.
DEAD_ADDRESS = re.compile(r"[A-Za-z0-9.-]*\b(example\.(org|com|net)|[A-Za-z0-9-]+\.(example|invalid|test))\b")
# What the umask must not change: directories and programs rwxr-xr-x, other files rw-r--r--.
MODES_OF = {"d": 0o755, "program": 0o755, "file": 0o644}


def expected_files(deb=False):
    """Paths below the prefix that an installation, or the .deb, must hold:
    the .deb has the program in games/, as Debian keeps games, and names
    the licence in copyright alone."""
    return ([("games/vornal" if deb else "bin/vornal"), "share/applications/%s.desktop" % APP_ID,
             "share/metainfo/%s.metainfo.xml" % APP_ID]
            + ["share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIZES]
            + ["share/icons/hicolor/scalable/apps/%s.svg" % APP_ID, "share/doc/vornal/copyright",
               "share/doc/vornal/changelog.gz", "share/man/man6/vornal.6.gz"]
            + ([] if deb else ["share/doc/vornal/LICENSE"]))


def run(*argv, **kw):
    return subprocess.run(list(argv), capture_output=True, text=True, **kw)


def png_problem(path, size):
    """"" when the file is a SIZE x SIZE PNG, 8 bits per channel, RGBA."""
    with open(path, "rb") as f:
        head = f.read(26)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return "%s is not a PNG" % path
    # IHDR: width and height as 32-bit big-endian, then bit depth and colour type.
    width, height, depth, colour = struct.unpack(">IIBB", head[16:26])
    if (width, height) != (size, size):
        return "%s is %dx%d, expected %dx%d" % (path, width, height, size, size)
    if (depth, colour) != (8, 6):
        return "%s has bit depth %d and colour type %d, expected 8-bit RGBA (6)" % (path, depth, colour)
    return ""


def desktop_key(key, path):
    with open(path) as f:
        for line in f:
            if line.startswith(key + "="):
                return line[len(key) + 1:].rstrip("\n")
    return ""


class Package:
    def __init__(self, report, src, build, tmp):
        self.report, self.src, self.build, self.tmp = report, src, build, tmp
        self.usr = os.path.join(tmp, "root", "usr")
        self.desktop = os.path.join(self.usr, "share", "applications", APP_ID + ".desktop")
        self.metainfo = os.path.join(self.usr, "share", "metainfo", APP_ID + ".metainfo.xml")

    def install_tree(self):
        """Installs the build tree below tmp/root with prefix /usr, as the
        package does, under umask 0002: no mode may depend on it."""
        old = os.umask(0o002)
        try:
            r = run("cmake", "--install", self.build, "--prefix", "/usr", env=dict(os.environ, DESTDIR=os.path.join(
                self.tmp, "root")))
        finally:
            os.umask(old)
        return self.report.verify("cmake --install under umask 0002", r.returncode == 0, r.stdout + r.stderr)

    def check_pngs(self, path_of):
        for size in ICON_SIZES:
            problem = png_problem(path_of(size), size)
            self.report.check("the %dx%d icon is an RGBA PNG of its size" % (size, size), "", problem)


def metadata(p):
    r = p.report
    # Hints count too: a clean entry stays clean.
    out = run("desktop-file-validate", os.path.join(p.src, "data", APP_ID + ".desktop"))
    r.check("desktop-file-validate says nothing", "", (out.stdout + out.stderr).strip())
    # The metainfo the build configured from its template, as it is installed.
    metainfo = os.path.join(p.build, "data", APP_ID + ".metainfo.xml")
    if r.verify("the build wrote " + metainfo, os.path.isfile(metainfo)):
        out = run("appstreamcli", "validate", "--no-net", "--strict", metainfo)
        r.verify("appstreamcli accepts the metainfo", out.returncode == 0, out.stdout + out.stderr)
    p.check_pngs(lambda size: os.path.join(p.src, "data", "icons", "vornal-%d.png" % size))
    if not os.path.isfile(metainfo):
        return
    with open(metainfo) as f:
        text = f.read()
    entry = os.path.join(p.src, "data", APP_ID + ".desktop")
    # A software centre and a menu show the same name, in each language.
    r.check("the metainfo's name is the entry's Name", desktop_key("Name", entry),
            (re.findall(r"<name>(.*?)</name>", text) or [""])[0])
    r.check("the metainfo's Russian name is the entry's Name[ru]", desktop_key("Name[ru]", entry),
            (re.findall(r'<name xml:lang="ru">(.*?)</name>', text) or [""])[0])
    r.check("the metainfo says the game is played by pointer and keyboard", ["keyboard", "pointing"],
            sorted(re.findall(r"<control>(.*?)</control>", text)))
    # One release, one date: the metainfo's, the upstream changelog's, the Debian changelog's.
    release = re.findall(r'<release version="([^"]*)" date="([^"]*)"', text)
    with open(os.path.join(p.src, "data", "doc", "changelog")) as f:
        upstream = re.findall(r"^vornal (\S+) \((\d{4}-\d\d-\d\d)\)$", f.readline())
    debian = run("dpkg-parsechangelog", "-l", os.path.join(p.src, "debian", "changelog"), "-S", "Version").stdout
    debian_date = run("date", "-u", "-d", run("dpkg-parsechangelog", "-l", os.path.join(p.src, "debian", "changelog"),
                                              "-S", "Date").stdout.strip(), "+%Y-%m-%d").stdout.strip()
    r.check("the metainfo releases this version", VERSION, release and release[0][0])
    r.check("the upstream changelog's latest entry is the metainfo's release", release[:1], upstream)
    r.check("the Debian changelog's latest entry packages this version", VERSION, debian.strip().rsplit("-", 1)[0])
    r.check("the Debian changelog's date is the release date", release and release[0][1], debian_date)
    # By default no address at all: only a configure option gives one.
    r.check("no dead address in the metainfo", [], [m.group(0) for m in DEAD_ADDRESS.finditer(text)])


def install(p):
    r = p.report
    if not p.install_tree():
        return
    for path in expected_files():
        r.verify("installed: /usr/" + path, os.path.isfile(os.path.join(p.usr, path)))
    r.verify("/usr/bin/vornal is executable", os.access(os.path.join(p.usr, "bin", "vornal"), os.X_OK))
    r.check("every installed mode is 0755 or 0644 whatever the umask", [], tree_modes(p.usr, ["vornal"]))
    p.check_pngs(lambda size: os.path.join(p.usr, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                                           APP_ID + ".png"))
    # The entry must name what was installed, or menus show no icon or start nothing.
    icon = desktop_key("Icon", p.desktop)
    r.verify("Icon=%s has an installed 48x48 icon" % icon,
             os.path.isfile(os.path.join(p.usr, "share", "icons", "hicolor", "48x48", "apps", icon + ".png")))
    exec_cmd = (desktop_key("Exec", p.desktop).split(" ") or [""])[0]
    r.verify("Exec=%s is an installed program" % exec_cmd,
             exec_cmd and os.access(os.path.join(p.usr, "bin", exec_cmd), os.X_OK))
    # The release the software centre shows is the program's version.
    with open(p.metainfo) as f:
        r.verify("the installed metainfo releases version " + VERSION,
                 re.search(r'<release version="%s"' % re.escape(VERSION), f.read()))
    # Also finds the desktop entry the metainfo launches.
    out = run("appstreamcli", "validate-tree", "--no-net", "--strict", os.path.join(p.tmp, "root"))
    r.verify("appstreamcli accepts the installed tree", out.returncode == 0, out.stdout + out.stderr)


def listed(value, package):
    return any(re.match(r"^ *%s( |$)" % re.escape(package), part) for part in value.split(","))


def debian_dir(build):
    return os.path.join(build, "tests", "package", "debian-build")


def built(p, pattern):
    """The one file package_debian_build made that matches pattern, or None."""
    found = glob.glob(os.path.join(debian_dir(p.build), pattern))
    if p.report.check("package_debian_build made one " + pattern, 1, len(found)):
        return found[0]
    return None


def starts(p, program, name):
    """The program keeps running for a second and ends on SIGTERM, quietly."""
    r = p.report
    # Keeps Qt from warning about a missing runtime directory in bare environments.
    runtime = os.path.join(p.tmp, "runtime-" + name)
    os.mkdir(runtime, 0o700)
    game = Game(program, p.tmp, name, env={"QT_QPA_PLATFORM": "offscreen", "XDG_RUNTIME_DIR": runtime})
    code = game.wait(1)
    if code is not None:
        r.fail("%s keeps running for a second" % program, "running",
               "exited with %d: %s" % (code, game.output("err")))
        return
    game.signal(signal.SIGTERM)
    if game.wait(5) is None:
        game.kill()
        r.fail("%s ends after SIGTERM" % program, "exit within 5 s", "it ignored SIGTERM")
    r.check("%s wrote nothing to stderr" % program, "", game.output("err"))


def copy_source(src, dest):
    """The source without build trees or version control, as an archive's
    builder gets it (scripts/package copies it the same way)."""
    tar = subprocess.Popen(["tar", "-C", src, "--exclude-vcs", "--exclude=./build*", "--exclude=./obj-*",
                            "--exclude=__pycache__", "--exclude=Testing", "-cf", "-", "."], stdout=subprocess.PIPE)
    untar = subprocess.run(["tar", "-C", dest, "-xf", "-"], stdin=tar.stdout)
    tar.stdout.close()
    return tar.wait() == 0 and untar.returncode == 0


def debian_build(p):
    """dpkg-buildpackage -us -uc -b on a copy of the source, under umask 0002
    so that a mode the umask decides shows in the package."""
    r = p.report
    out = debian_dir(p.build)
    shutil.rmtree(out, ignore_errors=True)
    tree = os.path.join(out, "vornal-" + VERSION)
    os.makedirs(tree)
    if not r.verify("the source copied to " + tree, copy_source(p.src, tree)):
        return
    jobs = len(os.sched_getaffinity(0))
    old = os.umask(0o002)
    try:
        with open(os.path.join(out, "dpkg-buildpackage.log"), "w") as log:
            status = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b", "-J%d" % jobs], cwd=tree,
                                    stdout=log, stderr=subprocess.STDOUT).returncode
    finally:
        os.umask(old)
    with open(os.path.join(out, "dpkg-buildpackage.log")) as f:
        text = f.read()
    if not r.verify("dpkg-buildpackage -us -uc -b", status == 0, text[-6000:]):
        return
    # The build's own output, its compiler warnings included, ends up in the log.
    warnings = [line for line in text.splitlines() if re.search(r"\bwarning:", line)]
    r.check("the build gives no compiler warning", [], warnings)
    for name in ("vornal_%s-*_*.deb", "vornal-dbgsym_%s-*_*.deb", "vornal_%s-*_*.changes"):
        built(p, name % VERSION)


def dead_addresses(top):
    """Where the files below top name an address that can never answer."""
    seen = []
    for folder, _, names in os.walk(top):
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            if name.endswith(".gz"):
                data = gzip.decompress(data)
            seen += ["%s: %s" % (os.path.relpath(os.path.join(folder, name), top), m.group(0))
                     for m in DEAD_ADDRESS.finditer(data.decode("utf-8", "replace"))]
    return seen


def tree_modes(top, programs):
    """What below top has another mode than 0755 (directories and programs) or 0644."""
    wrong = []
    for folder, dirs, names in os.walk(top):
        for name in dirs + names:
            path = os.path.join(folder, name)
            kind = "d" if os.path.isdir(path) else ("program" if name in programs else "file")
            mode = os.lstat(path).st_mode & 0o7777
            if mode != MODES_OF[kind]:
                wrong.append("%s %s" % (oct(mode), os.path.relpath(path, top)))
    return wrong


def unpacked(p, deb, name):
    root = os.path.join(p.tmp, name)
    out = run("dpkg-deb", "-x", deb, root)
    return root if p.report.verify("dpkg-deb -x " + deb, out.returncode == 0, out.stderr) else None


def build_id(path):
    """The GNU build id of an ELF file, as readelf prints it."""
    match = re.search(r"Build ID: ([0-9a-f]+)", run("readelf", "-n", path).stdout)
    return match.group(1) if match else ""


def deb(p):
    r = p.report
    path = built(p, "vornal_%s-*_*.deb" % VERSION)
    if not path:
        return

    def field(name):
        return run("dpkg-deb", "-f", path, name).stdout.strip()
    r.check("Package", "vornal", field("Package"))
    # A Debian revision after the version the build has.
    r.verify("Version %s-N" % VERSION, re.fullmatch(re.escape(VERSION) + r"-[0-9]+", field("Version")),
             field("Version"))
    r.check("Section", "games", field("Section"))
    r.check("Architecture", run("dpkg", "--print-architecture").stdout.strip(), field("Architecture"))
    for name in ("Maintainer", "Description"):
        r.verify("a " + name, field(name))
    depends, recommends = field("Depends"), field("Recommends")
    for package in DEPENDS:
        r.verify("Depends has " + package, listed(depends, package), depends)
    for package in RECOMMENDS:
        r.verify("Recommends has " + package, listed(recommends, package), recommends)
    contents = run("dpkg-deb", "-c", path).stdout.splitlines()
    for expected in expected_files(deb=True):
        r.verify(".deb has /usr/" + expected, any(line.endswith(" ./usr/" + expected) for line in contents))
    r.verify(".deb has the Debian changelog", any(line.endswith(" ./usr/share/doc/vornal/changelog.Debian.gz")
                                                  for line in contents))
    r.verify(".deb installs nothing below /usr/local", not any(" ./usr/local/" in line for line in contents))
    r.verify(".deb has no /usr/bin", not any(" ./usr/bin/" in line for line in contents))
    # Built under umask 0002: a group-writable mode would come from it.
    wrong = []
    for line in contents:
        mode, name = line.split()[0], line.split()[-1]
        kind = "d" if mode[0] == "d" else ("program" if name == "./usr/games/vornal" else "file")
        bits = sum(1 << (8 - i) for i, c in enumerate(mode[1:10]) if c != "-")
        if bits != MODES_OF[kind]:
            wrong.append("%s %s" % (mode, name))
    r.check("every mode in the .deb is 0755 or 0644 as Debian wants", [], wrong)

    # The menu entry of the package starts the packaged program: its Exec,
    # taken inside the unpacked tree, runs.
    root = unpacked(p, path, "deb-root")
    if not root:
        return
    exec_cmd = desktop_key("Exec", os.path.join(root, "usr", "share", "applications", APP_ID + ".desktop"))
    r.check("the packaged entry runs /usr/games/vornal", "/usr/games/vornal", exec_cmd)
    program = root + exec_cmd
    if r.verify("%s is in the package and executable" % exec_cmd, os.access(program, os.X_OK)):
        starts(p, program, "deb-entry")
    with gzip.open(os.path.join(root, "usr", "share", "doc", "vornal", "changelog.gz"), "rt") as f:
        r.check("the changelog's latest entry is this version", "vornal " + VERSION,
                " ".join(f.readline().split()[:2]))
    # No installed text sends anyone to an address that cannot answer. The
    # Debian changelog's trailer is the packager's, as debian/control's
    # Maintainer is: whoever builds the package for others puts their own
    # address there (dch does, from DEBEMAIL).
    r.check("no dead address in the installed data", [],
            [seen for seen in dead_addresses(os.path.join(root, "usr", "share"))
             if not seen.startswith("doc/vornal/changelog.Debian.gz: ")])

    # The debug symbols are those of this very program.
    dbgsym = built(p, "vornal-dbgsym_%s-*_*.deb" % VERSION)
    ident = build_id(program)
    if dbgsym and r.verify("/usr/games/vornal has a build id", ident):
        debug_root = unpacked(p, dbgsym, "dbgsym-root")
        debug = os.path.join(debug_root or "", "usr", "lib", "debug", ".build-id", ident[:2], ident[2:] + ".debug")
        r.verify("vornal-dbgsym has " + debug[len(debug_root or ""):], debug_root and os.path.isfile(debug))


def lintian(p):
    """Debian's own checker, at its most particular, on both packages and
    the .changes: no error, warning or pedantic tag, and no hardening tag of
    any level. The rest it gives is printed."""
    r = p.report
    changes = built(p, "vornal_%s-*_*.changes" % VERSION)
    if not changes:
        return
    out = run("lintian", "--pedantic", "--display-info", "--display-experimental", "--show-overrides",
              "--no-cfg", changes)
    lines = [line for line in out.stdout.splitlines() if re.match(r"^[A-Z]: ", line)]
    for line in lines:
        p.report.log("lintian: " + line)
    tags = [line for line in lines if line[0] in "EWIPX"]
    r.check("lintian gives no error, warning or pedantic tag", [], [t for t in tags if t[0] in "EWP"])
    r.check("lintian gives no hardening tag", [], [t for t in tags if re.match(r"^.: \S+: hardening-", t)])
    # It exits with 0 unless it found an error (then 2) or could not finish.
    r.verify("lintian ran to the end", out.returncode == 0 or any(t[0] == "E" for t in tags),
             out.stdout + out.stderr)


def hardening(p):
    """hardening-check passes on the packaged program. Control-flow
    protection goes unchecked: bookworm's C library start files carry no CET
    marks, so no program linked there has them (hardening-check says "no"
    of /usr/bin/ls too)."""
    r = p.report
    path = built(p, "vornal_%s-*_*.deb" % VERSION)
    root = path and unpacked(p, path, "hardening-root")
    if not root:
        return
    out = run("hardening-check", "--nocfprotection", os.path.join(root, "usr", "games", "vornal"))
    p.report.log(out.stdout.strip())
    r.verify("hardening-check passes", out.returncode == 0, out.stdout + out.stderr)


def startup(p):
    if p.install_tree():
        starts(p, os.path.join(p.usr, "bin", "vornal"), "startup")


def identity_x11(p, program, wm_class):
    """Every X11 window carries the entry's class: the main window, О программе
    from the menu (Alt, then Right to its entry), and whatever Qt made besides."""
    r = p.report
    with PrivateDesktop(wm=True):
        desk = Desktop()
        game = Game(program, p.tmp, "identity-x11")
        try:
            main = wait_for(lambda: (lambda w: w if w and desk.viewable(w) else None)(desk.titled(game.pid, MAIN)), 10)
            if not r.verify("the main window appears", main, "none"):
                return
            xdotool("windowactivate", "--sync", main.id, "key", "--delay", 60, "alt", "Right", "Return")
            wait_for(lambda: any(desk.viewable(w) for w in desk.titled_all(game.pid, ABOUT)), 5)
            classes = [(w, desk.wm_class(w)) for w in desk.windows_of(game.pid)]
            classes = [(w, c) for w, c in classes if c]
            for w, c in classes:
                r.check("window 0x%x has the entry's WM_CLASS" % w.id, ("vornal", wm_class), c)
            r.verify("at least 2 windows with a WM_CLASS", len(classes) >= 2, len(classes))
        finally:
            game.stop()
        r.check("vornal wrote nothing to stderr", "", game.output("err"))


def identity_wayland(p, program):
    """libwayland shows every request the program sends; the app id is one."""
    r = p.report
    with HeadlessWayland("vornal-id") as weston:
        if not weston.up:
            print("SKIP: weston could not start here; the Wayland app id is unchecked\n" + weston.log)
            return False
        game = Game(program, p.tmp, "identity-wayland", unset=("DISPLAY",),
                    env={"WAYLAND_DISPLAY": "vornal-id", "QT_QPA_PLATFORM": "wayland", "WAYLAND_DEBUG": "client"})
        wait_for(lambda: "set_app_id(" in game.output("err") or not game.running(), 10, 0.1)
        game.stop()
        ids = sorted(set(re.findall(r'xdg_toplevel@\d+\.set_app_id\("(.*)"\)', game.output("err"))))
        r.check("the Wayland app id is the entry's name", [APP_ID], ids)
    return True


def identity(p):
    """One name for the program everywhere a desktop matches windows to its
    entry: the entry's file name is the application id, which the icon, the
    metainfo and the Wayland app id repeat, and StartupWMClass is the class
    of every X11 window."""
    r = p.report
    if not p.install_tree():
        return True
    r.check("the entry's Icon", APP_ID, desktop_key("Icon", p.desktop))
    with open(p.metainfo) as f:
        metainfo = f.read()
    r.verify("the metainfo's id is " + APP_ID, "<id>%s</id>" % APP_ID in metainfo)
    r.verify("the metainfo launches %s.desktop" % APP_ID,
             '<launchable type="desktop-id">%s.desktop</launchable>' % APP_ID in metainfo)
    wm_class = desktop_key("StartupWMClass", p.desktop)
    r.verify("the entry has a StartupWMClass", wm_class)
    program = os.path.join(p.usr, "bin", "vornal")
    identity_x11(p, program, wm_class)
    return identity_wayland(p, program)


MODES = {"metadata": metadata, "install": install, "debian-build": debian_build, "deb": deb, "lintian": lintian,
         "hardening": hardening, "startup": startup, "identity": identity}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in MODES:
        sys.exit("usage: package_test.py %s SOURCE_DIR BUILD_DIR" % "|".join(MODES))
    mode, src, build = sys.argv[1:4]
    report = Report()
    for tool, package in TOOLS[mode]:
        if not shutil.which(tool):
            report.fail("%s is there" % tool, "installed", "missing; install the Debian package " + package)
            return report.finish()
    with tempfile.TemporaryDirectory(prefix="vornal-package.") as tmp:
        checked = MODES[mode](Package(report, src, build, tmp))
    rc = report.finish()
    return SKIP if rc == 0 and checked is False else rc


if __name__ == "__main__":
    sys.exit(main())
