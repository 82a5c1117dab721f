// What the process start decides before Qt starts: the scale factors and the scale they give, the display to use and
// Wayland's socket, the shortened values in its message, and closed standard streams reopened.
#include "platform/process/ProcessStart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vornal::platform::startup;

// Lets chooseDisplay_data() store a whole DisplayEnvironment in a QTest column and QFETCH read it
// back through QVariant. The macro has to stand outside every namespace, after the type's full
// definition.
Q_DECLARE_METATYPE(DisplayEnvironment)

class ProcessStartTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each _data slot before the slot it is named after, then calls that slot once
    // per row. The pairing is by name alone, so both must be renamed together.
    void scaleFactor_data();
    void scaleFactor();
    void effectiveScale_data();
    void effectiveScale();
    void chooseDisplay_data();
    void chooseDisplay();
    void waylandSocketPath_data();
    void waylandSocketPath();
    void platformPluginFound_data();
    void platformPluginFound();
    void longValuesAreShortenedInTheLine();
    void closedStandardStreamsAreReopened();
};

// Both ends of the range are included: 0.5 and 8 pass, while 0.49 and 8.01 fall just outside. Text
// that is not entirely a number is refused as well, apart from spaces around it.
void ProcessStartTest::scaleFactor_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("usable");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("1.5") << "1.5" << true;
    QTest::newRow("0.5") << "0.5" << true;
    QTest::newRow("8") << "8" << true;
    QTest::newRow("spaces around") << " 2 " << true;
    QTest::newRow("exponent") << "1e0" << true;
    QTest::newRow("-1") << "-1" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("-0") << "-0" << false;
    QTest::newRow("8.01") << "8.01" << false;
    QTest::newRow("9") << "9" << false;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("decimal comma") << "1,5" << false;
    QTest::newRow("trailing text") << "2x" << false;
    QTest::newRow("empty") << "" << false;
    // "inf" and "nan" can parse as doubles, so a successful conversion is not enough. A NaN also
    // compares false with both limits, so a test written as "below 0.5 or above 8" would let it
    // through.
    QTest::newRow("inf") << "inf" << false;
    QTest::newRow("nan") << "nan" << false;
    // Too large for a double, so the conversion overflows rather than giving a finite number to
    // compare with 8.
    QTest::newRow("huge") << "1e400" << false;
    QTest::newRow("0.49") << "0.49" << false;
    QTest::newRow("0.001") << "0.001" << false;
}

void ProcessStartTest::scaleFactor()
{
    QFETCH(QString, value);
    QFETCH(bool, usable);
    QCOMPARE(isUsableScaleFactor(value), usable);
}

// The scale checked is a product: QT_SCALE_FACTOR times the screen factor times DPI / 96, where an
// unset source counts as 1. A source out of range by itself goes first; then, if the product of
// the rest is outside 0.5 to 8, one more is given up.
void ProcessStartTest::effectiveScale_data()
{
    // QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS, QT_FONT_DPI, Xft.dpi; then
    // the variables dropped, whether Xft.dpi is overruled, and the start of
    // each line printed.
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("unset");
    QTest::addColumn<bool>("overrideXftDpi");
    QTest::addColumn<QStringList>("lines");
    using Texts = std::initializer_list<const char *>;
    const auto strings = [](Texts texts) {
        QStringList list;
        for (const char *text : texts)
            list << QString::fromUtf8(text);
        return list;
    };
    // The last argument holds only the "NAME=value" part of each expected line; effectiveScale()
    // adds the fixed text around it. An empty list means that nothing may be printed.
    const auto rows = [&](const char *name, Texts sources, Texts unset, bool override, Texts lines) {
        QTest::newRow(name) << strings(sources) << strings(unset) << override << strings(lines);
    };
    const Texts none;
    const char *const scale = "QT_SCALE_FACTOR";
    const char *const screens = "QT_SCREEN_SCALE_FACTORS";
    const char *const fontDpi = "QT_FONT_DPI";
    rows("nothing set", {"", "", "", ""}, none, false, none);
    // 1.5 * 2 * 96 / 96 = 3, so each source and their product are in range and nothing is dropped.
    rows("a usable one of each", {"1.5", "2", "", "96"}, none, false, none);
    rows("scale 0.001", {"0.001", "", "", ""}, {scale}, false, {"QT_SCALE_FACTOR=0.001"});
    rows("blank scale: dropped without a word", {" ", "", "", ""}, {scale}, false, none);
    rows("screen factor 9", {"", "9", "", ""}, {screens}, false, {"QT_SCREEN_SCALE_FACTORS=9"});
    rows("screen factor 100", {"", "100", "", ""}, {screens}, false, {"QT_SCREEN_SCALE_FACTORS=100"});
    // Entries may carry a screen name; the factor is what follows the equals sign, here 2 and 1.5.
    rows("named screens", {"", "HDMI-1=2;DP-1=1.5", "", ""}, none, false, none);
    // The variable is kept or dropped as a whole: the 9 costs the first screen its valid factor of
    // 1 too.
    rows("one screen of two too large", {"", "1;9", "", ""}, {screens}, false, {"QT_SCREEN_SCALE_FACTORS=1;9"});
    rows("screen factor not a number", {"", "abc", "", ""}, {screens}, false, {"QT_SCREEN_SCALE_FACTORS=abc"});
    rows("QT_FONT_DPI 10000", {"", "", "10000", ""}, {fontDpi}, false, {"QT_FONT_DPI=10000"});
    rows("QT_FONT_DPI 192", {"", "", "192", ""}, none, false, none);
    // A value that Qt itself ignores cannot affect the scale, so it is neither dropped nor
    // reported.
    rows("QT_FONT_DPI Qt skips", {"", "", "abc", ""}, none, false, none);
    // 10000 / 96 is about 104, far above 8. Xft.dpi is an X resource and not an environment
    // variable, so it cannot be unset; the repair asks for it to be overruled instead, and the
    // unset list stays empty.
    rows("Xft.dpi 10000", {"", "", "", "10000"}, none, true, {"Xft.dpi=10000"});
    rows("Xft.dpi 1", {"", "", "", "1"}, none, true, {"Xft.dpi=1"});
    rows("Xft.dpi 192", {"", "", "", "192"}, none, false, none);
    rows("Xft.dpi 0: Qt skips it", {"", "", "", "0"}, none, false, none);
    // Xft.dpi=1 would be refused alone, but it has no effect while a valid QT_FONT_DPI is present,
    // so it is not reported.
    rows("QT_FONT_DPI stands in for Xft.dpi", {"", "", "96", "1"}, none, false, none);
    // Dropping QT_FONT_DPI brings Xft.dpi back into effect, so it has to be checked after that and
    // not before. Both are reported, in the order in which they were refused.
    rows("QT_FONT_DPI dropped, then Xft.dpi counts", {"", "", "10000", "1"}, {fontDpi}, true,
         {"QT_FONT_DPI=10000", "Xft.dpi=1"});
    // Each 4 is valid alone, but 4 * 4 = 16 is not. Without QT_SCALE_FACTOR the screen factor
    // leaves a scale of 4.
    rows("product 16: the extra factor goes", {"4", "4", "", ""}, {scale}, false, {"QT_SCALE_FACTOR=4"});
    // 0.5 * 48 / 96 = 0.25 is too small. Without the factor, 48 / 96 = 0.5 remains, exactly the
    // lower limit.
    rows("product 0.25: the extra factor goes", {"0.5", "", "", "48"}, {scale}, false, {"QT_SCALE_FACTOR=0.5"});
    // 4 * 384 / 96 = 16. With no QT_SCALE_FACTOR to give up, the screen factors are next, and the
    // DPI alone leaves 4.
    rows("product 16: the screens go before the DPI", {"", "4", "384", ""}, {screens}, false,
         {"QT_SCREEN_SCALE_FACTORS=4"});
    // 2 * 768 / 96 = 16. Dropping the factor leaves 768 / 96 = 8, exactly the upper limit, so
    // Xft.dpi need not be overruled.
    rows("product 16 with Xft.dpi", {"2", "", "", "768"}, {scale}, false, {"QT_SCALE_FACTOR=2"});
    rows("scale 8 and nothing else", {"8", "", "", ""}, none, false, none);
}

void ProcessStartTest::effectiveScale()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, unset);
    QFETCH(bool, overrideXftDpi);
    QFETCH(QStringList, lines);
    // The positions match the order in which effectiveScale_data() lists the sources: scale
    // factor, screen factors, font DPI, Xft.dpi.
    ScaleSources s;
    s.scaleFactor = sources.at(0);
    s.screenScaleFactors = sources.at(1);
    s.fontDpi = sources.at(2);
    s.xftDpi = sources.at(3);
    const ScaleRepair repair = repairScale(s);
    QCOMPARE(repair.unset, unset);
    QCOMPARE(repair.overrideXftDpi, overrideXftDpi);
    // Compared before the loop, because a failure returns here and at(i) would otherwise run past
    // the end of a shorter list.
    QCOMPARE(repair.lines.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = repair.lines.at(i);
        // The space after the value makes the match exact: an expected "=4" does not accept a line
        // that says "=40". The start and the end of the line are checked separately, and text
        // between them is not compared.
        QVERIFY2(line.startsWith(QStringLiteral("vornal: ") + lines.at(i) + QLatin1Char(' ')), qPrintable(line));
        QVERIFY2(line.endsWith(lines.at(i) + QStringLiteral(" ignored: the scale must be from 0.5 to 8")),
                 qPrintable(line));
    }
}

namespace {

// A null wayland means the variable is unset, while "" means set but empty; waylandDisplaySet
// keeps the two apart. For display both give an empty string, as no such difference is kept. Both
// plugins count as installed unless a row says otherwise.
DisplayEnvironment environment(const QString &platform, const char *display, const char *wayland,
                               const QString &session = {}, bool xcbPlugin = true, bool waylandPlugin = true)
{
    DisplayEnvironment e;
    e.qpaPlatform = platform;
    e.display = QString::fromLatin1(display ? display : "");
    e.waylandDisplaySet = wayland != nullptr;
    e.waylandDisplay = QString::fromLatin1(wayland ? wayland : "");
    e.sessionType = session;
    e.runtimeDir = QStringLiteral("/run/user/1000");
    e.xcbPlugin = xcbPlugin;
    e.waylandPlugin = waylandPlugin;
    return e;
}

} // namespace

// The two "answers" columns are what the fake probes return, whatever address they are asked
// about. An empty platform with usable true means that no platform is forced and Qt's own choice
// stands; a problem text is expected exactly when usable is false.
void ProcessStartTest::chooseDisplay_data()
{
    QTest::addColumn<DisplayEnvironment>("env");
    QTest::addColumn<bool>("xAnswers");
    QTest::addColumn<bool>("waylandAnswers");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("problem");

    const QString none;
    QTest::newRow("X11 session") << environment({}, ":0", nullptr) << true << false << true << none << none;
    const QString wayland = QStringLiteral("wayland");
    const QString noWaylandPlugin = QStringLiteral("vornal: нет модуля Qt для рабочего стола: Wayland (qt6-wayland) / "
                                                   "Qt's platform plugin for the desktop is missing: Wayland "
                                                   "(qt6-wayland)");
    QTest::newRow("Wayland session: native")
        << environment({}, ":0", "wayland-0") << true << true << true << wayland << none;
    QTest::newRow("Wayland without Xwayland")
        << environment({}, nullptr, "wayland-0") << false << true << true << wayland << none;
    QTest::newRow("Wayland session type and socket")
        << environment({}, ":0", nullptr, QStringLiteral("wayland")) << true << true << true << wayland << none;
    // Both displays answer, but without the Wayland plugin only X11 can be used, so xcb is named
    // outright.
    QTest::newRow("Wayland session, no Wayland plugin: X11 without Qt's warning")
        << environment({}, ":0", "wayland-0", {}, true, false) << true << true << true << QStringLiteral("xcb") << none;
    // The Wayland desktop is there and answers, so the message names the missing plugin and does
    // not ask for a desktop.
    QTest::newRow("Wayland session, no Wayland plugin, no X11")
        << environment({}, nullptr, "wayland-0", {}, true, false) << false << true << false << none << noWaylandPlugin;
    // An explicit request is not swapped for another platform: X11 would work here, yet the result
    // is still unusable.
    QTest::newRow("wayland asked for, no Wayland plugin")
        << environment(wayland, ":0", "wayland-0", {}, true, false) << true << true << false << none << noWaylandPlugin;
    QTest::newRow("X11 session, no plugin at all")
        << environment({}, ":0", nullptr, {}, false, false) << true << false << false << none
        << QStringLiteral("vornal: нет модуля Qt для рабочего стола: X11 (libqt6gui6) / Qt's platform plugin for "
                          "the desktop is missing: X11 (libqt6gui6)");
    // The session type outweighs the socket: even though Wayland answers, it is not forced.
    QTest::newRow("an X11 session with a Wayland socket stays Qt's to decide")
        << environment({}, ":0", "wayland-0", QStringLiteral("x11")) << true << true << true << none << none;
    QTest::newRow("QT_QPA_PLATFORM wins over the Wayland session")
        << environment(QStringLiteral("xcb"), ":0", "wayland-0") << true << true << true << none << none;
    QTest::newRow("dead Wayland, working X11: skip the Wayland attempt")
        << environment({}, ":0", "wayland-1") << true << false << true << QStringLiteral("xcb") << none;
    QTest::newRow("Wayland session type alone, working X11")
        << environment({}, ":0", nullptr, QStringLiteral("wayland")) << true << false << true << QStringLiteral("xcb")
        << none;
    QTest::newRow("nothing set") << environment({}, nullptr, nullptr) << false << false << false << none
                                 << QStringLiteral("vornal: нужен графический рабочий стол; DISPLAY не задан, "
                                                   "WAYLAND_DISPLAY не задан / needs a graphical desktop; DISPLAY "
                                                   "is not set, WAYLAND_DISPLAY is not set");
    QTest::newRow("X11 unreachable") << environment({}, ":7", nullptr) << false << false << false << none
                                     << QStringLiteral(
                                            "vornal: нужен графический рабочий стол; DISPLAY=:7 недоступен, "
                                            "WAYLAND_DISPLAY не задан / needs a graphical desktop; DISPLAY=:7 "
                                            "cannot be reached, WAYLAND_DISPLAY is not set");
    QTest::newRow("both unreachable")
        << environment({}, "host:3", "wayland-2") << false << false << false << none
        << QStringLiteral(
               "vornal: нужен графический рабочий стол; DISPLAY=host:3 недоступен, WAYLAND_DISPLAY=wayland-2 "
               "недоступен / needs a graphical desktop; DISPLAY=host:3 cannot be reached, "
               "WAYLAND_DISPLAY=wayland-2 cannot be reached");
    // The X probe would say yes here, so the row passes only if an empty DISPLAY is never taken as
    // reachable.
    QTest::newRow("empty DISPLAY is not set")
        << environment({}, "", nullptr) << true << false << false << none
        << QStringLiteral("vornal: нужен графический рабочий стол; DISPLAY не "
                          "задан, WAYLAND_DISPLAY не задан / needs a graphical "
                          "desktop; DISPLAY is not set, WAYLAND_DISPLAY is not set");
    // The message speaks only of the platform asked for, so WAYLAND_DISPLAY is left out although
    // Wayland answers.
    QTest::newRow("xcb asked for, only Wayland there")
        << environment(QStringLiteral("xcb"), nullptr, "wayland-0") << false << true << false << none
        << QStringLiteral("vornal: нужен графический рабочий стол; DISPLAY не задан / needs a graphical desktop; "
                          "DISPLAY is not set");
    QTest::newRow("wayland asked for, only X11 there")
        << environment(QStringLiteral("wayland"), ":0", "wayland-0") << true << false << false << none
        << QStringLiteral("vornal: нужен графический рабочий стол; WAYLAND_DISPLAY=wayland-0 недоступен / needs a "
                          "graphical desktop; WAYLAND_DISPLAY=wayland-0 cannot be reached");
    // Options after the colon are not part of the platform's name, and one reachable entry is
    // enough: Wayland is not there, but xcb is.
    QTest::newRow("a list with options, one reachable")
        << environment(QStringLiteral("wayland-egl:foo=1;xcb"), ":0", nullptr) << true << false << true << none << none;
    // A platform that needs neither X11 nor Wayland is accepted although both probes fail. In the
    // next row one such entry does the same for a whole list.
    QTest::newRow("offscreen is left to Qt")
        << environment(QStringLiteral("offscreen"), nullptr, nullptr) << false << false << true << none << none;
    QTest::newRow("a list with vnc is left to Qt")
        << environment(QStringLiteral("xcb;vnc"), nullptr, nullptr) << false << false << true << none << none;
    QTest::newRow("blank QT_QPA_PLATFORM counts as unset")
        << environment(QStringLiteral(" "), ":0", nullptr) << true << false << true << none << none;
}

void ProcessStartTest::chooseDisplay()
{
    QFETCH(DisplayEnvironment, env);
    QFETCH(bool, xAnswers);
    QFETCH(bool, waylandAnswers);
    QFETCH(bool, usable);
    QFETCH(QString, platform);
    QFETCH(QString, problem);

    // The full name is needed: inside this class a plain chooseDisplay means the test slot, which
    // hides the function. The lambdas replace the real connection attempts, so the result does not
    // depend on the desktop running the test.
    const DisplayChoice choice = vornal::platform::startup::chooseDisplay(
        env, [&](const QString &) { return xAnswers; }, [&](const QString &) { return waylandAnswers; });
    QCOMPARE(choice.usable, usable);
    QCOMPARE(choice.platform, platform);
    QCOMPARE(choice.problem, problem);
}

void ProcessStartTest::waylandSocketPath_data()
{
    QTest::addColumn<QString>("waylandDisplay");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("runtimeDir");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("path"); // empty: nothing is tried

    // clang-format off
    QTest::newRow("name below the runtime dir") << "wayland-1" << true << "/run/user/5" << ""
                                                << "/run/user/5/wayland-1";
    QTest::newRow("absolute path") << "/tmp/w" << true << "" << "" << "/tmp/w";
    // With the variable unset, the session type alone leads to the name wayland-0 below the
    // runtime directory.
    QTest::newRow("session type: the default name") << "" << false << "/run/user/5" << "wayland"
                                                    << "/run/user/5/wayland-0";
    QTest::newRow("no runtime dir") << "wayland-1" << true << "" << "" << "";
    // Set but empty differs from unset: no default name is put in its place.
    QTest::newRow("set but empty") << "" << true << "/run/user/5" << "" << "";
    // clang-format on
}

void ProcessStartTest::waylandSocketPath()
{
    QFETCH(QString, waylandDisplay);
    QFETCH(bool, set);
    QFETCH(QString, runtimeDir);
    QFETCH(QString, session);
    QFETCH(QString, path);

    DisplayEnvironment env;
    env.waylandDisplay = waylandDisplay;
    env.waylandDisplaySet = set;
    env.runtimeDir = runtimeDir;
    env.sessionType = session;
    QStringList tried;
    const DisplayChoice choice = vornal::platform::startup::chooseDisplay(
        env, [](const QString &) { return false; },
        [&](const QString &p) {
            // Recording each path shows what was probed. Since this probe always succeeds and the
            // X11 one always fails, usable comes out true only if a socket path was tried.
            tried << p;
            return true;
        });
    QCOMPARE(tried, path.isEmpty() ? QStringList() : QStringList{path});
    QCOMPARE(choice.usable, !path.isEmpty());
}

void ProcessStartTest::platformPluginFound_data()
{
    QTest::addColumn<QStringList>("files"); // in the second folder; a trailing "/" makes a folder
    QTest::addColumn<bool>("found");

    QTest::newRow("the plugin") << QStringList{QStringLiteral("libqxcb.so")} << true;
    QTest::newRow("a longer name, as Qt's pattern allows") << QStringList{QStringLiteral("libqxcb-custom.so")} << true;
    QTest::newRow("another plugin") << QStringList{QStringLiteral("libqwayland-generic.so"),
                                                   QStringLiteral("libqoffscreen.so")}
                                    << false;
    // The name must end in ".so" as well as begin with the plugin's name, so debug files and
    // static libraries do not count.
    QTest::newRow("not a shared object") << QStringList{QStringLiteral("libqxcb.so.debug"), QStringLiteral("libqxcb.a")}
                                         << false;
    QTest::newRow("a folder of that name") << QStringList{QStringLiteral("libqxcb.so/")} << false;
    QTest::newRow("the name inside another") << QStringList{QStringLiteral("xlibqxcb.so")} << false;
    QTest::newRow("empty folder") << QStringList{} << false;
}

void ProcessStartTest::platformPluginFound()
{
    QFETCH(QStringList, files);
    QFETCH(bool, found);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("platforms"));
    QVERIFY(QDir().mkpath(folder));
    for (const QString &name : std::as_const(files)) {
        if (name.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir(folder).mkpath(name));
            continue;
        }
        // Opening for writing creates an empty file, which is enough because the search is
        // expected to go by name and file type, not content. The file closes at the end of each
        // pass.
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder that does not exist first, as an unset plugin path gives.
    const QStringList folders{root.filePath(QStringLiteral("missing")), folder};
    // The missing folder must be passed over without ending the search, or the plugin in the
    // second one would not be found.
    QCOMPARE(hasPlatformPluginIn(folders, QStringLiteral("libqxcb")), found);
}

void ProcessStartTest::longValuesAreShortenedInTheLine()
{
    DisplayEnvironment env;
    // 203 characters with a line break near the start. The message gives the value once in Russian
    // and once in English, so unshortened it would exceed 400 characters and fail the limit of 300
    // below.
    env.display = QStringLiteral("a\nb") + QString(200, QLatin1Char('x'));
    const DisplayChoice choice = vornal::platform::startup::chooseDisplay(
        env, [](const QString &) { return false; }, [](const QString &) { return false; });
    QVERIFY(!choice.usable);
    QVERIFY(!choice.problem.contains(QLatin1Char('\n')));
    // The line break becomes a question mark, which keeps the message on one line, and the start
    // of the value stays readable.
    QVERIFY(choice.problem.contains(QStringLiteral("DISPLAY=a?bxxx")));
    QVERIFY2(choice.problem.size() < 300, qPrintable(choice.problem));
}

void ProcessStartTest::closedStandardStreamsAreReopened()
{
    // On copies, so the test's own streams stay as they are.
    const int saved[3] = {::dup(0), ::dup(1), ::dup(2)};
    ::close(0);
    ::close(2);
    // Streams 0 and 2 are closed and 1 is left open, so the function has to fill a gap on either
    // side of a stream in use.
    reopenClosedStandardStreams();
    struct stat streams[3]{};
    bool open[3] = {};
    // Results are only collected here. A failing QVERIFY returns at once, so checking before the
    // streams are restored would leave the process without its own input and error output.
    for (int fd = 0; fd < 3; ++fd)
        open[fd] = ::fstat(fd, &streams[fd]) == 0;
    for (int fd = 0; fd < 3; ++fd) {
        ::dup2(saved[fd], fd);
        ::close(saved[fd]);
    }
    QVERIFY(open[0] && open[1] && open[2]);
    struct stat null { };
    QVERIFY(::stat("/dev/null", &null) == 0);
    // st_rdev identifies the device a special file stands for, so equal values mean that the
    // stream is /dev/null. It has meaning only for device files, hence the S_ISCHR check below.
    // Stream 1 was never closed and may be anything, so it is not compared.
    QCOMPARE(streams[0].st_rdev, null.st_rdev);
    QCOMPARE(streams[2].st_rdev, null.st_rdev);
    QVERIFY(S_ISCHR(streams[0].st_mode) && S_ISCHR(streams[2].st_mode));
}

// Runs with a QCoreApplication only, so these tests need no display or platform plugin themselves.
QTEST_GUILESS_MAIN(ProcessStartTest)
#include "ProcessStartTest.moc"
