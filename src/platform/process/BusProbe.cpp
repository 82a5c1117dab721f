// Whether the session bus answers, asked without waiting before Qt asks on the GUI thread without a deadline.
#include "platform/process/BusProbe.h"

#include <QDBusConnection>
#include <QList>

#include <array>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// A connection to socketName, begun without waiting: -1 where nothing
// listens there (libdbus would go on to the next address), and the socket
// otherwise, connected or, where the daemon's queue is full, still
// connecting.
int beginConnection(const QByteArray &socketName, bool *connected)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketName.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, socketName.constData(), static_cast<size_t>(socketName.size()));
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(socketName.size()) +
                               (socketName.startsWith('\0') ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd == -1)
        return -1;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own type pun
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
        *connected = true;
        return fd;
    }
    if (errno == EINPROGRESS || errno == EAGAIN) {
        *connected = false;
        return fd;
    }
    ::close(fd);
    return -1;
}

// The first line of the handshake, which a bus daemon answers (OK, or
// REJECTED) at once; the answer is all that is needed.
bool sendHello(int fd)
{
    const QByteArray uid = QByteArray::number(::getuid()).toHex();
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n";
    return ::send(fd, hello.constData(), static_cast<size_t>(hello.size()), MSG_NOSIGNAL) == hello.size();
}

// Whether a whole line of the daemon's answer arrives by the deadline.
bool answerArrives(int fd, Clock::time_point deadline)
{
    std::array<char, 256> reply{};
    size_t got = 0;
    while (got < reply.size() && waitFor(fd, POLLIN, deadline)) {
        const ssize_t n = ::recv(fd, reply.data() + got, reply.size() - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
        if (std::string_view(reply.data(), got).find("\r\n") != std::string_view::npos)
            return true;
    }
    return false;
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
    int fd = -1;
    bool connected = false;
    bool helloSent = false;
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
    // No thread: the daemon answers while Qt starts, and the answer waits
    // in the socket until it is read.
    for (const QByteArray &socket : unixSocketsOf(address)) {
        bool connected = false;
        const int fd = beginConnection(socket, &connected);
        if (fd == -1)
            continue;
        m_state = std::make_unique<State>();
        m_state->fd = fd;
        m_state->connected = connected;
        m_state->helloSent = connected && sendHello(fd);
        return;
    }
    // No bus that listens, or one only libdbus can reach: left to libdbus,
    // which fails at once or knows better.
}

SessionBusProbe::~SessionBusProbe()
{
    if (m_state && m_state->fd != -1)
        ::close(m_state->fd);
}

bool SessionBusProbe::keepIfAnswering(std::chrono::milliseconds within)
{
    if (!m_state)
        return true;
    const auto deadline = Clock::now() + within;
    State &probe = *m_state;
    if (!probe.connected && waitFor(probe.fd, POLLOUT, deadline)) {
        int error = 0;
        socklen_t size = sizeof error;
        probe.connected = ::getsockopt(probe.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
        probe.helloSent = probe.connected && sendHello(probe.fd);
    }
    const bool answered = probe.helloSent && answerArrives(probe.fd, deadline);
    ::close(probe.fd);
    probe.fd = -1;
    if (answered)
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
