// What main() checks and mends before Qt starts: descriptors, the scale factor, whether there is a desktop.
#include "platform/process/ProcessStart.h"

#include "platform/process/ErrorOutput.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#ifdef VORNAL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vornal::platform::startup {

namespace {

void printLine(const QString &line)
{
    writeErrorLine(line.toUtf8());
}

// A value from the environment as it may be shown in a message: one line,
// not too long.
QString shown(const QString &value)
{
    constexpr int kLongest = 60;
    QString text = value.left(kLongest);
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    if (value.size() > kLongest)
        text += QStringLiteral("…");
    return text;
}

#ifdef VORNAL_HAVE_XCB
// The connection that found the display answering, kept for the one
// question the scale check asks: a second connection before Qt's own would
// cost its set-up again on the way to the first frame.
struct KeptConnection {
    QString display;
    xcb_connection_t *connection = nullptr;
    int screen = 0;
};

KeptConnection &keptConnection()
{
    static KeptConnection kept;
    return kept;
}

// The kept connection to display, or a new one; the caller disconnects it.
xcb_connection_t *takeConnection(const QString &display, int *screen)
{
    KeptConnection &kept = keptConnection();
    if (kept.connection && kept.display == display) {
        xcb_connection_t *connection = std::exchange(kept.connection, nullptr);
        *screen = kept.screen;
        return connection;
    }
    return xcb_connect(display.toLocal8Bit().constData(), screen);
}
#endif

bool reachX(const QString &display)
{
#ifdef VORNAL_HAVE_XCB
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), &screen);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    KeptConnection &kept = keptConnection();
    if (kept.connection)
        xcb_disconnect(kept.connection);
    kept = {display, connection, screen};
    return true;
#else
    // Without libxcb there is no cheap way to ask; Qt will tell.
    Q_UNUSED(display);
    return true;
#endif
}

bool reachWayland(const QString &path)
{
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd == -1)
        return false;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own type pun
    const int result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    // A compositor too busy to take the connection at once is still there.
    const bool reached = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return reached;
}

// Looked for where Qt looks, without starting Qt: a plugin that is not
// there makes Qt abort with advice that does not fit.
bool hasPlatformPlugin(const QString &prefix)
{
    QStringList folders;
    const QChar separator = QDir::listSeparator();
    for (const QString &path : qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(separator, Qt::SkipEmptyParts))
        folders << path;
    for (const QString &path : qEnvironmentVariable("QT_PLUGIN_PATH").split(separator, Qt::SkipEmptyParts))
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return hasPlatformPluginIn(folders, prefix);
}

} // namespace

bool hasPlatformPluginIn(const QStringList &folders, const QString &prefix)
{
    // Read by hand: QDir's name filters compile a regular expression, whose
    // JIT costs half a megabyte and a quarter millisecond before the first frame.
    const QByteArray start = QFile::encodeName(prefix);
    return std::ranges::any_of(folders, [&start](const QString &folder) {
        DIR *dir = ::opendir(QFile::encodeName(folder).constData());
        if (!dir)
            return false;
        bool found = false;
        while (const dirent *entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name.starts_with(start.constData()) && name.ends_with(".so") && entry->d_type != DT_DIR) {
                found = true;
                break;
            }
        }
        ::closedir(dir);
        return found;
    });
}

void reopenClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number, which is this one since those below are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != -1 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

namespace {

// Read the way Qt reads each: a number, or a list of them; a value Qt would
// skip (not a number, not positive) leaves the factor at 1 for Qt but is
// still no scale the player asked for in a usable way.
std::optional<double> scaleFactorOf(const QString &value)
{
    bool ok = false;
    const double factor = value.toDouble(&ok);
    if (!ok || !(factor >= kSmallestScale && factor <= kLargestScale))
        return std::nullopt;
    return factor;
}

// The smallest and largest factor of the list; nullopt when one is unusable.
std::optional<std::pair<double, double>> screenFactorsOf(const QString &value)
{
    std::pair<double, double> range{kLargestScale, kSmallestScale};
    bool any = false;
    for (const QString &entry : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const std::optional<double> factor = scaleFactorOf(entry.section(QLatin1Char('='), -1));
        if (!factor)
            return std::nullopt;
        range = {std::min(range.first, *factor), std::max(range.second, *factor)};
        any = true;
    }
    if (!any)
        return std::nullopt;
    return range;
}

// A DPI as a scale factor; Qt ignores a value that is no positive whole number.
std::optional<double> dpiFactorOf(const QString &value, bool *ignoredByQt)
{
    bool ok = false;
    const int dpi = value.trimmed().toInt(&ok);
    *ignoredByQt = !ok || dpi <= 0;
    if (*ignoredByQt)
        return 1.0;
    const double factor = static_cast<double>(dpi) / kBaseDpi;
    if (!(factor >= kSmallestScale && factor <= kLargestScale))
        return std::nullopt;
    return factor;
}

QString droppedLine(const QString &name, const QString &value)
{
    const QString v = shown(value);
    return QStringLiteral("vornal: %1=%2 не подходит: масштаб должен быть от 0,5 до 8, не учитывается / "
                          "%1=%2 ignored: the scale must be from 0.5 to 8")
        .arg(name, v);
}

#ifdef VORNAL_HAVE_XCB
// The atom of name when some client has made it, else XCB_NONE.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t *connection, std::string_view name)
{
    return xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data());
}

xcb_atom_t atomOf(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

QByteArray propertyBytes(xcb_connection_t *connection, xcb_get_property_cookie_t cookie)
{
    QByteArray bytes;
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        bytes =
            QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
        std::free(reply);
    }
    return bytes;
}

// Xft/DPI of the screen's XSETTINGS manager, if one runs: two round trips.
QString xsettingsDpi(xcb_connection_t *connection, xcb_atom_t selectionAtom, xcb_atom_t settingsAtom)
{
    if (selectionAtom == XCB_NONE || settingsAtom == XCB_NONE)
        return {};
    QString found;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selectionAtom), nullptr);
    if (owner && owner->owner != XCB_NONE) {
        constexpr uint32_t kLongestWords = 1 << 20;
        const QByteArray settings = propertyBytes(
            connection,
            xcb_get_property(connection, 0, owner->owner, settingsAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestWords));
        if (const std::optional<int> dpi = xsettingsDpiOf(settings))
            found = QString::number(*dpi);
    }
    std::free(owner);
    return found;
}
#endif

// The two DPIs the X server's desktop may set, as Qt reads them.
struct DesktopDpi {
    QString xftDpi;       // Xft.dpi in the resources
    QString xsettingsDpi; // Xft/DPI of the XSETTINGS manager
};

DesktopDpi readDesktopDpi(const QString &display)
{
    DesktopDpi found;
#ifdef VORNAL_HAVE_XCB
    int screenNumber = 0;
    xcb_connection_t *connection = takeConnection(display, &screenNumber);
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem > 0) {
            // All asked at once: one round trip where no XSETTINGS manager
            // ever ran (its atoms do not exist), three where one runs.
            const QByteArray selection = "_XSETTINGS_S" + QByteArray::number(screenNumber);
            const xcb_intern_atom_cookie_t selectionCookie = askAtom(connection, selection.constData());
            const xcb_intern_atom_cookie_t settingsCookie = askAtom(connection, "_XSETTINGS_SETTINGS");
            // The whole database, as Qt reads it; a few kilobytes in practice.
            constexpr uint32_t kLongestWords = 1 << 20;
            const xcb_get_property_cookie_t resourcesCookie = xcb_get_property(
                connection, 0, screens.data->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, kLongestWords);
            const xcb_atom_t selectionAtom = atomOf(connection, selectionCookie);
            const xcb_atom_t settingsAtom = atomOf(connection, settingsCookie);
            for (const QByteArray &line : propertyBytes(connection, resourcesCookie).split('\n')) {
                // Qt takes the last one, written the way xrdb writes it.
                if (line.startsWith("Xft.dpi:\t"))
                    found.xftDpi = QString::fromLatin1(line.mid(9));
            }
            found.xsettingsDpi = xsettingsDpi(connection, selectionAtom, settingsAtom);
        }
    }
    xcb_disconnect(connection);
#else
    Q_UNUSED(display);
#endif
    return found;
}

} // namespace

namespace {

extern "C" void onBrokenPipe(int /*number*/) { }

} // namespace

void surviveBrokenPipes()
{
    struct sigaction action { };
    action.sa_handler = onBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

void shareOneHeap()
{
    ::mallopt(M_ARENA_MAX, 1);
}

std::optional<int> xsettingsDpiOf(QByteArrayView settings)
{
    // The XSETTINGS layout: byte order, 3 unused, serial, count; then per
    // setting its type, 1 unused, the name's length and the name padded to
    // 4, the serial of its last change, and the value: an integer, a
    // string (length, bytes padded to 4) or a colour (four 16-bit values).
    const auto *data = reinterpret_cast<const unsigned char *>(settings.data()); // NOLINT: bytes read as such
    const auto size = static_cast<size_t>(settings.size());
    if (size < 12)
        return std::nullopt;
    const bool bigEndian = data[0] == 1;
    const auto card = [&](size_t at, int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t byte = data[at + static_cast<size_t>(bigEndian ? i : bytes - 1 - i)];
            value = (value << 8) | byte;
        }
        return value;
    };
    const auto padded = [](size_t length) { return (length + 3) & ~size_t{3}; };
    const uint32_t count = card(8, 4);
    std::optional<int> dpi;
    size_t at = 12;
    for (uint32_t i = 0; i < count && at + 4 <= size; ++i) {
        const unsigned type = data[at];
        const size_t nameLength = card(at + 2, 2);
        const size_t nameAt = at + 4;
        at = nameAt + padded(nameLength) + 4;
        if (at > size)
            break;
        const std::string_view name(reinterpret_cast<const char *>(data + nameAt), nameLength); // NOLINT
        if (type == 0) {
            if (at + 4 > size)
                break;
            if (name == "Xft/DPI")
                // Qt's own arithmetic: whole DPI, rounded towards zero.
                dpi = static_cast<int>(static_cast<int32_t>(card(at, 4))) / 1024;
            at += 4;
        } else if (type == 1) {
            if (at + 4 > size)
                break;
            at += 4 + padded(card(at, 4));
        } else if (type == 2) {
            at += 8;
        } else {
            break;
        }
    }
    return dpi;
}

std::optional<QString> refusedDesktopDpi(const ScaleSources &now)
{
    bool ignored = false;
    std::optional<double> factor = dpiFactorOf(now.xsettingsDpi, &ignored);
    if (factor) {
        // The others as the start left them: each usable, or unset.
        const double scale = scaleFactorOf(now.scaleFactor).value_or(1.0);
        const auto screens = screenFactorsOf(now.screenScaleFactors).value_or(std::pair{1.0, 1.0});
        if (!(scale * screens.first * *factor >= kSmallestScale && scale * screens.second * *factor <= kLargestScale))
            factor.reset();
    }
    if (factor)
        return std::nullopt;
    return droppedLine(QString::fromLatin1(kXSettingsDpi), now.xsettingsDpi);
}

bool isUsableScaleFactor(const QString &value)
{
    return scaleFactorOf(value).has_value();
}

ScaleSources ScaleSources::fromProcess(const QString &xDisplay)
{
    ScaleSources sources;
    sources.scaleFactor = qEnvironmentVariable("QT_SCALE_FACTOR");
    sources.screenScaleFactors = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS");
    sources.fontDpi = qEnvironmentVariable("QT_FONT_DPI");
    if (!xDisplay.isEmpty()) {
        DesktopDpi dpi = readDesktopDpi(xDisplay);
        sources.xftDpi = std::move(dpi.xftDpi);
        sources.xsettingsDpi = std::move(dpi.xsettingsDpi);
    }
    return sources;
}

namespace {

// Xft.dpi cannot be dropped: QT_FONT_DPI=96 overrules it.
void overruleDpi(ScaleRepair &repair, const QString &name, const QString &value)
{
    repair.overrideXftDpi = true;
    repair.lines << droppedLine(name, value);
}

// The DPI's factor and where it comes from (empty: nowhere, factor 1);
// Xft.dpi counts only where Qt takes no QT_FONT_DPI.
std::pair<double, QString> usableDpi(const ScaleSources &sources, ScaleRepair &repair)
{
    if (!sources.fontDpi.isEmpty()) {
        bool ignored = false;
        if (const std::optional<double> factor = dpiFactorOf(sources.fontDpi, &ignored); !factor) {
            repair.unset << QStringLiteral("QT_FONT_DPI");
            repair.lines << droppedLine(QStringLiteral("QT_FONT_DPI"), sources.fontDpi);
        } else if (!ignored) {
            return {*factor, QStringLiteral("QT_FONT_DPI")};
        }
    }
    if (!sources.xsettingsDpi.isEmpty()) {
        bool ignored = false;
        if (const std::optional<double> factor = dpiFactorOf(sources.xsettingsDpi, &ignored); !factor)
            overruleDpi(repair, QString::fromLatin1(kXSettingsDpi), sources.xsettingsDpi);
        else if (!ignored)
            return {*factor, QString::fromLatin1(kXSettingsDpi)};
        // Qt takes the manager's setting over Xft.dpi even when it names no DPI.
        return {1.0, QString()};
    }
    if (!sources.xftDpi.isEmpty()) {
        bool ignored = false;
        if (const std::optional<double> factor = dpiFactorOf(sources.xftDpi, &ignored); !factor)
            overruleDpi(repair, QStringLiteral("Xft.dpi"), sources.xftDpi);
        else if (!ignored)
            return {*factor, QStringLiteral("Xft.dpi")};
    }
    return {1.0, QString()};
}

} // namespace

ScaleRepair repairScale(const ScaleSources &sources)
{
    ScaleRepair repair;
    const auto drop = [&](const char *name, const QString &value) {
        repair.unset << QString::fromLatin1(name);
        if (!value.trimmed().isEmpty())
            repair.lines << droppedLine(QString::fromLatin1(name), value);
    };

    // Each on its own. An unset one is factor 1.
    double scale = 1.0;
    if (!sources.scaleFactor.isEmpty()) {
        if (const std::optional<double> factor = scaleFactorOf(sources.scaleFactor))
            scale = *factor;
        else
            drop("QT_SCALE_FACTOR", sources.scaleFactor);
    }
    std::pair<double, double> screens{1.0, 1.0};
    if (!sources.screenScaleFactors.isEmpty()) {
        if (const auto factors = screenFactorsOf(sources.screenScaleFactors))
            screens = *factors;
        else
            drop("QT_SCREEN_SCALE_FACTORS", sources.screenScaleFactors);
    }
    const std::pair<double, QString> dpiChoice = usableDpi(sources, repair);
    const double dpi = dpiChoice.first;
    const QString &dpiName = dpiChoice.second;

    // Together: what is left, dropped in turn while the product is unusable.
    const auto usable = [&] {
        return scale * screens.first * dpi >= kSmallestScale && scale * screens.second * dpi <= kLargestScale;
    };
    if (!usable() && scale != 1.0) {
        drop("QT_SCALE_FACTOR", sources.scaleFactor);
        scale = 1.0;
    }
    if (!usable() && screens != std::pair{1.0, 1.0}) {
        drop("QT_SCREEN_SCALE_FACTORS", sources.screenScaleFactors);
        screens = {1.0, 1.0};
    }
    if (!usable() && !dpiName.isEmpty()) {
        const QString &value = dpiName == QLatin1String("Xft.dpi") ? sources.xftDpi
            : dpiName == QLatin1String(kXSettingsDpi)              ? sources.xsettingsDpi
                                                                   : sources.fontDpi;
        overruleDpi(repair, dpiName, value);
    }
    return repair;
}

void dropUnusableScale(const QString &xDisplay)
{
    const ScaleRepair repair = repairScale(ScaleSources::fromProcess(xDisplay));
    for (const QString &name : repair.unset)
        qunsetenv(name.toLatin1().constData());
    if (repair.overrideXftDpi)
        qputenv("QT_FONT_DPI", QByteArray::number(kBaseDpi));
    for (const QString &line : repair.lines)
        printLine(line);
}

DisplayEnvironment DisplayEnvironment::fromProcess()
{
    DisplayEnvironment e;
    e.qpaPlatform = qEnvironmentVariable("QT_QPA_PLATFORM");
    e.display = qEnvironmentVariable("DISPLAY");
    e.waylandDisplaySet = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    e.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    e.waylandSocketSet = qEnvironmentVariableIsSet("WAYLAND_SOCKET");
    e.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    e.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    e.xcbPlugin = hasPlatformPlugin(QStringLiteral("libqxcb"));
    e.waylandPlugin = hasPlatformPlugin(QStringLiteral("libqwayland"));
    return e;
}

namespace {

// Which of the two Qt would try for this environment.
struct Attempts {
    bool leftToQt = false; // a platform other than these two was asked for
    bool x = false;
    bool wayland = false;
    bool waylandFirstByDefault = false;
};

Attempts attemptsFor(const DisplayEnvironment &environment)
{
    Attempts attempts;
    const QString requested = environment.qpaPlatform.trimmed();
    if (requested.isEmpty()) {
        // On its own Qt tries Wayland first when the session looks like one, then X11.
        attempts.x = true;
        attempts.wayland = environment.waylandDisplaySet || environment.sessionType == QLatin1String("wayland");
        attempts.waylandFirstByDefault = attempts.wayland;
        return attempts;
    }
    for (const QString &entry : requested.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("xcb"))
            attempts.x = true;
        else if (name.startsWith(QLatin1String("wayland")))
            attempts.wayland = true;
        else
            attempts.leftToQt = true; // offscreen, vnc, eglfs...: the user knows where the windows go
    }
    return attempts;
}

// The compositor's socket, found as libwayland finds it; empty when there is none to try.
QString waylandSocketPath(const DisplayEnvironment &environment)
{
    QString name = environment.waylandDisplaySet ? environment.waylandDisplay : QStringLiteral("wayland-0");
    if (name.startsWith(QLatin1Char('/')))
        return name;
    if (name.isEmpty() || environment.runtimeDir.isEmpty())
        return {};
    return environment.runtimeDir + QLatin1Char('/') + name;
}

QString problemLine(const DisplayEnvironment &environment, const Attempts &attempts)
{
    QStringList russian;
    QStringList english;
    const auto describe = [&](const QString &name, const QString &value) {
        if (value.isEmpty()) {
            russian << name + QStringLiteral(" не задан");
            english << name + QStringLiteral(" is not set");
        } else {
            russian << QStringLiteral("%1=%2 недоступен").arg(name, shown(value));
            english << QStringLiteral("%1=%2 cannot be reached").arg(name, shown(value));
        }
    };
    if (attempts.x)
        describe(QStringLiteral("DISPLAY"), environment.display);
    // Named even when Qt did not try it: the player learns that neither is there.
    if (attempts.wayland || environment.qpaPlatform.trimmed().isEmpty())
        describe(QStringLiteral("WAYLAND_DISPLAY"),
                 environment.waylandDisplaySet ? environment.waylandDisplay : QString());
    return QStringLiteral("vornal: нужен графический рабочий стол; %1 / needs a graphical desktop; %2")
        .arg(russian.join(QStringLiteral(", ")), english.join(QStringLiteral(", ")));
}

// A desktop answers, but Qt could not draw on it.
QString missingPluginLine(const QStringList &plugins)
{
    const QString list = plugins.join(QStringLiteral(", "));
    return QStringLiteral("vornal: нет модуля Qt для рабочего стола: %1 / Qt's platform plugin for the desktop is "
                          "missing: %1")
        .arg(list);
}

} // namespace

DisplayChoice chooseDisplay(const DisplayEnvironment &environment, const Probe &reachX, const Probe &reachWayland)
{
    const Attempts attempts = attemptsFor(environment);
    DisplayChoice choice;
    if (attempts.leftToQt)
        return choice;
    QStringList missingPlugins;
    if (attempts.wayland) {
        // A connection handed over by whoever started the program is there.
        const QString path = waylandSocketPath(environment);
        if (environment.waylandSocketSet || (!path.isEmpty() && reachWayland(path))) {
            if (environment.waylandPlugin) {
                // Crisp at every scale, which Xwayland is not. A session that
                // calls itself X11 stays Qt's to decide, as it always was.
                if (attempts.waylandFirstByDefault && environment.sessionType != QLatin1String("x11"))
                    choice.platform = QStringLiteral("wayland");
                return choice;
            }
            missingPlugins << QStringLiteral("Wayland (qt6-wayland)");
        }
    }
    if (attempts.x && !environment.display.isEmpty() && reachX(environment.display)) {
        choice.xDisplay = environment.display;
        if (environment.xcbPlugin) {
            // Spares the failed Wayland attempt and the warnings it prints.
            if (attempts.waylandFirstByDefault)
                choice.platform = QStringLiteral("xcb");
            return choice;
        }
        missingPlugins << QStringLiteral("X11 (libqt6gui6)");
    }
    choice.usable = false;
    choice.problem = missingPlugins.isEmpty() ? problemLine(environment, attempts) : missingPluginLine(missingPlugins);
    return choice;
}

DisplayChoice chooseDisplay()
{
    return chooseDisplay(DisplayEnvironment::fromProcess(), reachX, reachWayland);
}

} // namespace vornal::platform::startup
