#pragma once

#include <QByteArray>
#include <QList>

#include <chrono>
#include <memory>

// Whether the session bus answers, asked before Qt's first question to it.
// Qt asks on the GUI thread without a deadline (its accessibility bridge, on
// the first accessibility update of the first window), so a bus daemon
// that is stopped, or a socket that takes connections and never answers,
// would keep the program from ever showing a window.
namespace vornal::platform::startup {

// The unix sockets a D-Bus address names ("unix:path=/run/user/1000/bus",
// "unix:abstract=/tmp/dbus-x;unix:path=..."), in order, abstract ones with a
// leading NUL; empty when it names none this can try (tcp:, autolaunch:...).
QList<QByteArray> unixSocketsOf(const QByteArray &address);

class SessionBusProbe {
public:
    // Starts asking the bus that libdbus would connect to
    // (DBUS_SESSION_BUS_ADDRESS, else XDG_RUNTIME_DIR/bus): connects and
    // sends the handshake's first line, without waiting for anything.
    SessionBusProbe();
    ~SessionBusProbe();
    SessionBusProbe(const SessionBusProbe &) = delete;
    SessionBusProbe &operator=(const SessionBusProbe &) = delete;

    // Waits until the bus has answered, at most `within` from this call.
    // Where it has not, Qt's session bus is made a failed connection for
    // the rest of the process, so nothing waits on this one (a bus that
    // answers only later goes unused); where there is no bus to try, or one
    // that cannot be tried, everything stays as it was. Needs the
    // application object. Returns whether the bus is kept.
    bool keepIfAnswering(std::chrono::milliseconds within);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace vornal::platform::startup
