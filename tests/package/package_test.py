#!/usr/bin/python3
"""Checks the desktop integration and the Debian package built from one build tree.

    package_test.py metadata|install|deb|lintian|startup|identity SOURCE_DIR BUILD_DIR

identity exits 77 when no Wayland compositor starts here: the Wayland app id
then goes unchecked."""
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
DEPENDS = ["libqt6widgets6", "libqt6gui6", "libqt6core6", "libqt6dbus6", "libc6", "fonts-liberation2",
           "fonts-dejavu-core"]
RECOMMENDS = ["qt6-translations-l10n", "xdg-utils", "qt6-wayland"]
# Every mode: the tools it needs and the Debian packages they come in.
TOOLS = {
    "metadata": [("desktop-file-validate", "desktop-file-utils"), ("appstreamcli", "appstream")],
    "install": [("appstreamcli", "appstream")],
    "deb": [("cpack", "cmake"), ("dpkg-deb", "dpkg"), ("dpkg-shlibdeps", "dpkg-dev")],
    "lintian": [("cpack", "cmake"), ("dpkg-shlibdeps", "dpkg-dev"), ("lintian", "lintian")],
    "startup": [],
    "identity": [("xprop", "x11-utils"), ("xdotool", "xdotool")],
}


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
        """Installs the build tree below tmp/root with prefix /usr, as the package does."""
        r = run("cmake", "--install", self.build, "--prefix", "/usr", env=dict(os.environ, DESTDIR=os.path.join(
            self.tmp, "root")))
        return self.report.verify("cmake --install", r.returncode == 0, r.stdout + r.stderr)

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


def install(p):
    r = p.report
    if not p.install_tree():
        return
    for path in expected_files():
        r.verify("installed: /usr/" + path, os.path.isfile(os.path.join(p.usr, path)))
    r.verify("/usr/bin/vornal is executable", os.access(os.path.join(p.usr, "bin", "vornal"), os.X_OK))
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


def build_deb(p):
    """The .deb of the build tree, written below tmp; None when cpack failed."""
    r = p.report
    out_dir = os.path.join(p.tmp, "out")
    out = run("cpack", "--config", os.path.join(p.build, "CPackConfig.cmake"), "-G", "DEB", "-B", out_dir)
    if not r.verify("cpack", out.returncode == 0, out.stdout + out.stderr):
        return None
    debs = [n for n in os.listdir(out_dir) if n.endswith(".deb") and os.path.isfile(os.path.join(out_dir, n))]
    if not r.check("cpack wrote exactly one .deb", 1, len(debs)):
        return None
    return os.path.join(out_dir, debs[0])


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


def deb(p):
    r = p.report
    path = build_deb(p)
    if not path:
        return

    def field(name):
        return run("dpkg-deb", "-f", path, name).stdout.strip()
    r.check("Package", "vornal", field("Package"))
    r.check("Version", VERSION, field("Version"))
    r.check("Section", "games", field("Section"))
    r.check("Architecture", run("dpkg", "--print-architecture").stdout.strip(), field("Architecture"))
    for name in ("Maintainer", "Homepage", "Description"):
        r.verify("a " + name, field(name))
    depends, recommends = field("Depends"), field("Recommends")
    for package in DEPENDS:
        r.verify("Depends has " + package, listed(depends, package), depends)
    for package in RECOMMENDS:
        r.verify("Recommends has " + package, listed(recommends, package), recommends)
    contents = run("dpkg-deb", "-c", path).stdout.splitlines()
    for expected in expected_files(deb=True):
        r.verify(".deb has /usr/" + expected, any(line.endswith(" ./usr/" + expected) for line in contents))
    r.verify("/usr/games/vornal in the .deb is executable",
             any(re.match(r"^-rwxr-xr-x .* \./usr/games/vornal$", line) for line in contents))
    r.verify(".deb installs nothing below /usr/local", not any(" ./usr/local/" in line for line in contents))
    r.verify(".deb has no /usr/bin", not any(" ./usr/bin/" in line for line in contents))

    # The menu entry of the package starts the packaged program: its Exec,
    # taken inside the unpacked tree, runs.
    root = os.path.join(p.tmp, "deb-root")
    out = run("dpkg-deb", "-x", path, root)
    if not r.verify("dpkg-deb -x", out.returncode == 0, out.stderr):
        return
    exec_cmd = desktop_key("Exec", os.path.join(root, "usr", "share", "applications", APP_ID + ".desktop"))
    r.check("the packaged entry runs /usr/games/vornal", "/usr/games/vornal", exec_cmd)
    program = root + exec_cmd
    if r.verify("%s is in the package and executable" % exec_cmd, os.access(program, os.X_OK)):
        starts(p, program, "deb-entry")
    with gzip.open(os.path.join(root, "usr", "share", "doc", "vornal", "changelog.gz"), "rt") as f:
        r.check("the changelog's latest entry is this version", "vornal (%s)" % VERSION,
                " ".join(f.readline().split()[:2]))


def lintian(p):
    """Debian's own checker accepts the .deb: no error and no warning. The
    informational and pedantic tags it still gives are printed."""
    r = p.report
    path = build_deb(p)
    if not path:
        return
    out = run("lintian", "--pedantic", "--display-info", "--no-cfg", path)
    tags = [line for line in out.stdout.splitlines() if re.match(r"^[EWIPXO]: ", line)]
    for line in tags:
        p.report.log("lintian: " + line)
    r.check("lintian reports no error or warning", [], [t for t in tags if t[0] in "EW"])
    # It exits with 0 unless it found an error (then 2) or could not finish.
    r.verify("lintian ran to the end", out.returncode == 0 or any(t[0] == "E" for t in tags),
             out.stdout + out.stderr)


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


MODES = {"metadata": metadata, "install": install, "deb": deb, "lintian": lintian, "startup": startup,
         "identity": identity}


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
