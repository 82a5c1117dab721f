// What main() checks and mends before Qt starts: descriptors, the scale factor, whether there is a desktop.
#include "platform/process/ProcessStart.h"

#include "platform/process/ErrorOutput.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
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

// Why the last attempt to reach an X display failed (libxcb's code), or 0.
int g_lastXError = 0;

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
    g_lastXError = xcb_connection_has_error(connection);
    if (g_lastXError != 0) {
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

// Where Qt looks for platform plugins.
QStringList platformPluginFolders()
{
    QStringList folders;
    const QChar separator = QDir::listSeparator();
    for (const QString &path : qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(separator, Qt::SkipEmptyParts))
        folders << path;
    for (const QString &path : qEnvironmentVariable("QT_PLUGIN_PATH").split(separator, Qt::SkipEmptyParts))
        folders << path + QStringLiteral("/platforms");
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    return folders;
}

// Looked for where Qt looks, without starting Qt: a plugin that is not
// there makes Qt abort with advice that does not fit.
bool hasPlatformPlugin(const QString &prefix)
{
    return hasPlatformPluginIn(platformPluginFolders(), prefix);
}

// The platforms the plugins there provide, as Qt names them, read from
// each plugin's metadata without loading it; only asked when a name does
// not match a plugin's file.
QStringList availablePlatformPlugins()
{
    QStringList keys;
    for (const QString &folder : platformPluginFolders()) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files)) {
            if (!file.endsWith(QLatin1String(".so")))
                continue;
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            for (const auto key :
                 meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray())
                keys << key.toString().toLower();
        }
    }
    keys.removeAll(QString());
    keys.sort();
    keys.removeDuplicates();
    return keys;
}

// The platform names of a QT_QPA_PLATFORM value, without their options.
QStringList platformNames(const QString &value)
{
    QStringList names;
    for (const QString &entry : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

bool isX11OrWayland(const QString &name)
{
    return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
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
// The DPI the XSETTINGS manager that owns selection publishes, or empty.
QString xsettingsDpiOn(xcb_connection_t *connection, xcb_atom_t selection, xcb_atom_t settings)
{
    if (selection == XCB_NONE || settings == XCB_NONE)
        return {};
    constexpr uint32_t kLongestWords = 1 << 20;
    QString dpi;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (owner && owner->owner != XCB_NONE) {
        const QByteArray bytes = propertyBytes(
            connection,
            xcb_get_property(connection, 0, owner->owner, settings, XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestWords));
        if (const std::optional<int> value = xsettingsDpiOf(bytes))
            dpi = QString::number(*value);
    }
    std::free(owner);
    return dpi;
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
            found.xsettingsDpi = xsettingsDpiOn(connection, selectionAtom, settingsAtom);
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

namespace {

// One line for a limit that cannot be raised far enough; sizes in ulimit's KiB.
QString limitLine(const char *russian, const char *english, char option, unsigned long long value,
                  unsigned long long floor)
{
    return QStringLiteral("vornal: %1 (ulimit -%3 %4, нужно не меньше %5) / %2 (ulimit -%3 %4, at least %5 needed)")
        .arg(QString::fromUtf8(russian), QString::fromUtf8(english), QChar::fromLatin1(option))
        .arg(value)
        .arg(floor);
}

// Raises the soft limit to floor where it is lower and the hard limit
// allows; false when it stays lower. *soft is the soft limit found.
bool raiseToFloor(int resource, rlim_t floor, rlim_t *soft)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return true; // nothing to tell
    *soft = limit.rlim_cur;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= floor)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < floor)
        return false;
    limit.rlim_cur = floor;
    return ::setrlimit(resource, &limit) == 0;
}

// The number in /proc's line "Name:\t<number>..." of text, or -1.
long procField(std::string_view text, std::string_view name)
{
    const size_t at = text.find(name);
    if (at == std::string_view::npos)
        return -1;
    return std::strtol(text.data() + at + name.size(), nullptr, 10);
}

// The tasks (threads) whose real user is uid, as the kernel counts them
// against RLIMIT_NPROC; read from /proc, once, only when the limit is near.
unsigned long tasksOfUser(uid_t uid)
{
    unsigned long tasks = 0;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return 0;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/status";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd == -1)
            continue;
        char buffer[2048];
        const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (length <= 0)
            continue;
        const std::string_view text(buffer, static_cast<size_t>(length));
        if (procField(text, "\nUid:\t") == static_cast<long>(uid))
            tasks += static_cast<unsigned long>(std::max(procField(text, "\nThreads:\t"), 1L));
    }
    ::closedir(proc);
    return tasks;
}

// Every task of the system, from /proc/loadavg ("0.00 0.01 0.05 1/523 ..."):
// a bound on the user's own that costs one small read.
unsigned long tasksOfSystem()
{
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return ULONG_MAX;
    char buffer[128];
    const ssize_t length = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (length <= 0)
        return ULONG_MAX;
    const std::string_view text(buffer, static_cast<size_t>(length));
    const size_t slash = text.find('/');
    return slash == std::string_view::npos ? ULONG_MAX : std::strtoul(text.data() + slash + 1, nullptr, 10);
}

std::optional<QString> roomForThreads()
{
    // The kernel does not hold root (in the first user namespace) to it.
    if (::getuid() == 0)
        return std::nullopt;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NPROC, &limit);
        ::getrlimit(RLIMIT_NPROC, &limit);
        if (limit.rlim_cur == RLIM_INFINITY)
            return std::nullopt;
    }
    // This process's main thread is counted already.
    const rlim_t wanted = kThreadsAtOnce - 1;
    const unsigned long system = tasksOfSystem();
    if (system != ULONG_MAX && system + wanted <= limit.rlim_cur)
        return std::nullopt;
    const unsigned long used = tasksOfUser(::getuid());
    if (used + wanted <= limit.rlim_cur)
        return std::nullopt;
    return QStringLiteral(
               "vornal: слишком мало процессов (ulimit -u %1, у пользователя их уже %2, игре нужно ещё %3) / "
               "too few processes (ulimit -u %1, the user has %2 already, the game needs %3 more)")
        .arg(limit.rlim_cur)
        .arg(used)
        .arg(wanted);
}

} // namespace

std::optional<QString> makeRoomToRun()
{
    constexpr rlim_t kKiB = 1024;
    rlim_t soft = 0;
    if (!raiseToFloor(RLIMIT_NOFILE, kFewestDescriptors, &soft))
        return limitLine("слишком мало файловых дескрипторов", "too few file descriptors", 'n', soft,
                         kFewestDescriptors);
    if (!raiseToFloor(RLIMIT_STACK, kLeastStack, &soft))
        return limitLine("слишком маленький стек", "too small a stack", 's', soft / kKiB, kLeastStack / kKiB);
    if (!raiseToFloor(RLIMIT_AS, kLeastAddressSpace, &soft))
        return limitLine("слишком мало адресного пространства", "too little address space", 'v', soft / kKiB,
                         kLeastAddressSpace / kKiB);
    // glibc gave threads the stack limit the process started with.
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) == 0) {
        size_t size = 0;
        if (::pthread_attr_getstacksize(&attributes, &size) == 0 && size < kLeastThreadStack &&
            ::pthread_attr_setstacksize(&attributes, kLeastThreadStack) == 0)
            ::pthread_setattr_default_np(&attributes);
        ::pthread_attr_destroy(&attributes);
    }
    return roomForThreads();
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
    QStringList others;
    for (const QString &name : platformNames(e.qpaPlatform)) {
        // Qt's own plugins are named after their platform; only an odd name
        // costs reading the plugins' metadata.
        if (!isX11OrWayland(name) &&
            !hasPlatformPluginIn(platformPluginFolders(), QStringLiteral("libq%1.so").arg(name)))
            others << name;
    }
    if (!others.isEmpty()) {
        e.availablePlatforms = availablePlatformPlugins();
        for (const QString &name : std::as_const(others))
            if (!e.availablePlatforms.contains(name.toLower()))
                e.missingPlatforms << name;
    }
    return e;
}

namespace {

// Which of the two Qt would try for this environment.
struct Attempts {
    bool leftToQt = false;    // a platform other than these two was asked for, and its plugin is there
    bool onlyMissing = false; // every platform asked for lacks its plugin
    bool x = false;
    bool wayland = false;
    bool waylandFirstByDefault = false;
};

Attempts attemptsFor(const DisplayEnvironment &environment)
{
    Attempts attempts;
    const QStringList requested = platformNames(environment.qpaPlatform);
    if (requested.isEmpty()) {
        // On its own Qt tries Wayland first when the session looks like one, then X11.
        attempts.x = true;
        attempts.wayland = environment.waylandDisplaySet || environment.sessionType == QLatin1String("wayland");
        attempts.waylandFirstByDefault = attempts.wayland;
        return attempts;
    }
    for (const QString &name : requested) {
        if (name == QLatin1String("xcb"))
            attempts.x = true;
        else if (name.startsWith(QLatin1String("wayland")))
            attempts.wayland = true;
        else if (!environment.missingPlatforms.contains(name))
            attempts.leftToQt = true; // offscreen, vnc, eglfs...: the user knows where the windows go
        // A missing one Qt skips when another follows, and aborts on when none does.
    }
    attempts.onlyMissing = !attempts.x && !attempts.wayland && !attempts.leftToQt;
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
    if (attempts.wayland || platformNames(environment.qpaPlatform).isEmpty())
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

QString missingPlatformLine(const DisplayEnvironment &environment)
{
    const QString value = shown(environment.qpaPlatform);
    const QString available = environment.availablePlatforms.join(QStringLiteral(", "));
    return QStringLiteral("vornal: QT_QPA_PLATFORM=%1: нет такого модуля Qt; есть: %2 / QT_QPA_PLATFORM=%1: no such "
                          "Qt platform plugin; there are: %2")
        .arg(value, available);
}

} // namespace

DisplayChoice chooseDisplay(const DisplayEnvironment &environment, const Probe &reachX, const Probe &reachWayland)
{
    const Attempts attempts = attemptsFor(environment);
    DisplayChoice choice;
    if (attempts.leftToQt)
        return choice;
    if (attempts.onlyMissing) {
        choice.usable = false;
        choice.problem = missingPlatformLine(environment);
        return choice;
    }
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
    // Qt takes any value for a platform's name, even one that names none
    // (";;", a blank), and aborts on it; the game goes by the default.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && platformNames(platform).isEmpty()) {
        if (!platform.trimmed().isEmpty())
            printLine(QStringLiteral("vornal: QT_QPA_PLATFORM=%1 не называет модуля Qt, не учитывается / "
                                     "QT_QPA_PLATFORM=%1 names no Qt platform plugin, ignored")
                          .arg(shown(platform)));
        qunsetenv("QT_QPA_PLATFORM");
    }
    const DisplayEnvironment environment = DisplayEnvironment::fromProcess();
    DisplayChoice choice = chooseDisplay(environment, reachX, reachWayland);
#ifdef VORNAL_HAVE_XCB
    // libxcb refuses a screen number the display does not have; "cannot be
    // reached" would send the player after the wrong thing.
    if (!choice.usable && g_lastXError == XCB_CONN_CLOSED_INVALID_SCREEN)
        choice.problem = QStringLiteral("vornal: DISPLAY=%1: на этом дисплее нет такого экрана / DISPLAY=%1: the "
                                        "display has no such screen")
                             .arg(shown(environment.display));
#endif
    return choice;
}

} // namespace vornal::platform::startup
