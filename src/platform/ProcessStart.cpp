#include "ProcessStart.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef VORNAL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vornal::platform::startup {

namespace {

void printLine(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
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

bool reachX(const QString &display)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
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
    for (const QString &folder : std::as_const(folders))
        if (!QDir(folder).entryList({prefix + QStringLiteral("*.so")}, QDir::Files).isEmpty())
            return true;
    return false;
}

} // namespace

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

bool isUsableScaleFactor(const QString &value)
{
    bool ok = false;
    const double factor = value.toDouble(&ok);
    return ok && factor > 0 && factor <= 8;
}

void dropUnusableScaleFactor()
{
    static const char kName[] = "QT_SCALE_FACTOR";
    if (!qEnvironmentVariableIsSet(kName))
        return;
    const QString value = qEnvironmentVariable(kName);
    const bool blank = value.trimmed().isEmpty();
    if (!blank && isUsableScaleFactor(value))
        return;
    qunsetenv(kName);
    // A blank value means nothing was asked for: nothing to say.
    if (blank)
        return;
    const QString v = shown(value);
    printLine(QStringLiteral("vornal: QT_SCALE_FACTOR=%1 не подходит (нужно число больше 0 и не больше 8), "
                             "масштаб 1 / QT_SCALE_FACTOR=%1 ignored: not a positive number of at most 8, "
                             "using scale 1")
                  .arg(v));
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
