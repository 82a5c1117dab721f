// Whether the session bus answers, asked on a thread of its own before Qt asks on the GUI thread.
#include "platform/process/BusProbe.h"

#include <QDBusConnection>
#include <QList>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace vornal::platform::startup {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// D-Bus escapes an address's values as URIs do.
QByteArray unescaped(const QByteArray &value)
{
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) == '%' && i + 2 < value.size() && hexValue(value.at(i + 1)) >= 0 &&
            hexValue(value.at(i + 2)) >= 0) {
            out.append(static_cast<char>(hexValue(value.at(i + 1)) * 16 + hexValue(value.at(i + 2))));
            i += 2;
        } else {
            out.append(value.at(i));
        }
    }
    return out;
}

using Clock = std::chrono::steady_clock;

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd one{fd, events, 0};
        const int ready = ::poll(&one, 1, static_cast<int>(left));
        if (ready == 1)
            return (one.revents & (events | POLLHUP | POLLERR)) != 0;
        if (ready == -1 && errno != EINTR)
            return false;
    }
}

// Whether a bus daemon listens on this socket and answers the first line
// of its handshake. The daemon's answer (OK, or REJECTED) is all that is
// needed; the connection then closes.
bool answers(const QByteArray &socketName, Clock::time_point deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketName.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, socketName.constData(), static_cast<size_t>(socketName.size()));
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(socketName.size()) +
                               (socketName.startsWith('\0') ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return false;
    bool answered = false;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own type pun
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0 ||
        ((errno == EINPROGRESS || errno == EAGAIN) && waitFor(fd, POLLOUT, deadline))) {
        const QByteArray uid = QByteArray::number(::getuid()).toHex();
        const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
        if (::send(fd, hello.constData(), static_cast<size_t>(hello.size()), MSG_NOSIGNAL) == hello.size()) {
            std::array<char, 256> reply{};
            size_t got = 0;
            while (got < reply.size() && waitFor(fd, POLLIN, deadline)) {
                const ssize_t n = ::recv(fd, reply.data() + got, reply.size() - got, 0);
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
                if (std::string_view(reply.data(), got).find("\r\n") != std::string_view::npos) {
                    answered = true;
                    break;
                }
            }
        }
    }
    ::close(fd);
    return answered;
}

} // namespace

QList<QByteArray> unixSocketsOf(const QByteArray &address)
{
    QList<QByteArray> sockets;
    for (const QByteArray &entry : address.split(';')) {
        if (!entry.startsWith("unix:"))
            continue;
        for (const QByteArray &pair : entry.mid(5).split(',')) {
            if (pair.startsWith("path="))
                sockets << unescaped(pair.mid(5));
            else if (pair.startsWith("abstract="))
                sockets << QByteArray(1, '\0') + unescaped(pair.mid(9));
        }
    }
    return sockets;
}

struct SessionBusProbe::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool answered = false;
};

SessionBusProbe::SessionBusProbe()
{
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        // libdbus's own default, where it exists.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        struct stat status { };
        if (!runtime.isEmpty() && ::stat((runtime + "/bus").constData(), &status) == 0 && S_ISSOCK(status.st_mode))
            address = "unix:path=" + runtime + "/bus";
    }
    const QList<QByteArray> sockets = unixSocketsOf(address);
    if (sockets.isEmpty())
        return; // no bus, or one only libdbus can reach: left to it
    m_state = std::make_shared<State>();
    try {
        // Detached: a socket that never answers must not hold up the end
        // either. The deadline is generous; only the answer's time counts.
        std::thread([state = m_state, sockets] {
            const auto deadline = Clock::now() + std::chrono::seconds(30);
            bool answered = false;
            for (const QByteArray &socket : sockets) {
                if (answers(socket, deadline)) {
                    answered = true;
                    break;
                }
            }
            const std::lock_guard lock(state->mutex);
            state->done = true;
            state->answered = answered;
            state->changed.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        m_state.reset(); // no thread to ask with: left to libdbus, as before
    }
}

SessionBusProbe::~SessionBusProbe() = default;

bool SessionBusProbe::keepIfAnswering(std::chrono::milliseconds within)
{
    if (!m_state)
        return true;
    std::unique_lock lock(m_state->mutex);
    m_state->changed.wait_for(lock, within, [this] { return m_state->done; });
    if (m_state->done && m_state->answered)
        return true;
    // Qt's one session bus is made now, towards a socket that is not there:
    // it fails at once, and Qt keeps that connection for the process. The
    // address is put back for the programs the game starts (a browser).
    const bool wasSet = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vornal-session-bus-did-not-answer");
    static_cast<void>(QDBusConnection::sessionBus());
    if (wasSet)
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    return false;
}

} // namespace vornal::platform::startup
