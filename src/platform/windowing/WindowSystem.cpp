// The window system's capabilities and the requests made of it directly.
#include "platform/windowing/WindowSystem.h"

#include "platform/windowing/X11Connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace vornal::platform::windowSystem {

namespace {

bool isX11OrNative()
{
    // Worked out on the first call and kept for the life of the process, so that first call must
    // come after the application object has picked its platform.
    static const bool native = [] {
        const QString name = QGuiApplication::platformName();
        return name == QLatin1String("xcb") || name == QLatin1String("windows") || name == QLatin1String("cocoa");
    }();
    return native;
}

} // namespace

bool canBlendWindows()
{
    return isX11OrNative();
}
bool canPlaceWindows()
{
    // Only a Wayland compositor keeps window positions to itself.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
bool canRaiseWindows()
{
    return isX11OrNative();
}

void flush()
{
#ifdef VORNAL_HAVE_XCB
    // xcb only queues requests in its own buffer; without an X11 connection there is nothing to
    // push out.
    if (xcb_connection_t *connection = x11Connection())
        xcb_flush(connection);
#endif
}

bool isEmbedded(unsigned long long windowId)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || windowId == 0)
        return false;
    const auto window = static_cast<xcb_window_t>(windowId);
    // The error of a window that is gone comes back here, not as a warning of Qt's.
    xcb_generic_error_t *error = nullptr;
    // Waits for the server's answer, so each call costs a round trip. A window that no longer
    // exists gives no tree and counts as not embedded.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), &error);
    std::free(error);
    if (!tree)
        return false;
    // The root window itself has no parent, and a window directly on the root has the root as
    // parent; neither is embedded. Any other parent counts, a window manager's frame included.
    const bool embedded = tree->parent != XCB_NONE && tree->parent != tree->root;
    std::free(tree);
    return embedded;
#else
    Q_UNUSED(windowId);
    return false;
#endif
}

void renewOpacity(QWidget *window)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    // internalWinId() only reads the id, where winId() would create a native window as a side
    // effect.
    if (!connection || !window || !window->isVisible() || !window->internalWinId())
        return;
    const qreal level = window->windowOpacity();
    // Opaque: Qt leaves the property off, and so do we.
    if (level >= 1.0)
        return;
    // As Qt writes it: the fraction of 0xFFFFFFFF.
    const auto value = static_cast<uint32_t>(qRound64(qBound(qreal(0), level, qreal(1)) * 0xFFFFFFFF));
    // One 32-bit item, replacing whatever was there: a level of 0.5 is written as 2147483648, a
    // level of 0 as 0.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->internalWinId()),
                        atom(connection, "_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

std::optional<QPoint> deviceFramePosition(const QWidget *window)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    // The created attribute is tested first because winId() below would otherwise create the
    // native window from within a mere query.
    if (!connection || !window || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const xcb_window_t root = rootOf(connection);
    if (!wmSupports(connection, root, {"_NET_MOVERESIZE_WINDOW", "_NET_FRAME_EXTENTS"}))
        return std::nullopt;
    const auto client = static_cast<xcb_window_t>(window->winId());
    const std::vector<uint32_t> extents =
        listProperty(connection, client, atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // The four extents come in the order left, right, top, bottom. A window the manager has not
    // framed yet may lack the property, and then no position can be told.
    if (extents.size() != 4)
        return std::nullopt;
    xcb_translate_coordinates_reply_t *reply =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    // The client's origin on the root, less the left and top extents. With the origin at (110,
    // 140) and extents 4, 4, 30, 4 the frame's corner is (106, 110).
    const QPoint frame(reply->dst_x - static_cast<int>(extents[0]), reply->dst_y - static_cast<int>(extents[2]));
    std::free(reply);
    return frame;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

#ifdef VORNAL_HAVE_XCB
namespace {

// The device positions of the latest mouse events, by their server time:
// Qt hands a widget the event some time after the X server made it, and the
// pointer may have moved on meanwhile.
class DevicePointerLog : public QAbstractNativeEventFilter {
public:
    static DevicePointerLog &instance()
    {
        static DevicePointerLog log;
        return log;
    }

    std::optional<QPoint> at(quint64 time) const
    {
        // Walks from the newest entry back to the oldest, so of several events with the same time
        // the latest wins. Adding the size before subtracting keeps the unsigned index from
        // wrapping: with m_next at 0 the first slot looked at is 63.
        for (std::size_t i = 0; i < m_events.size(); ++i) {
            const Event &e = m_events[(m_next + m_events.size() - 1 - i) % m_events.size()];
            // X server times have 32 bits, so the wider timestamp is cut to match. The valid flag
            // keeps a slot never filled from matching time 0.
            if (e.valid && e.time == static_cast<uint32_t>(time))
                return e.at;
        }
        return std::nullopt;
    }

    void install(xcb_connection_t *connection)
    {
        // Without an application object nothing is marked as installed, so a later call can still
        // succeed.
        if (m_installed || !QCoreApplication::instance())
            return;
        m_installed = true;
        const char name[] = "XInputExtension";
        xcb_query_extension_reply_t *reply =
            xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof(name) - 1, name), nullptr);
        // Stays 0 where the extension is absent, which the filter takes as no XInput events to
        // read.
        if (reply && reply->present)
            m_xinput = reply->major_opcode;
        std::free(reply);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr * /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const auto *bytes = static_cast<const uint8_t *>(message);
        // The top bit only marks an event sent by another client; masked off, such events match
        // too.
        switch (event->response_type & 0x7F) {
        case XCB_BUTTON_PRESS:
        case XCB_BUTTON_RELEASE:
        case XCB_MOTION_NOTIFY: {
            // Press, release and motion events share one layout for the time and root position, so
            // one type reads all three.
            const auto *e = static_cast<const xcb_button_press_event_t *>(message);
            add(e->time, QPoint(e->root_x, e->root_y));
            break;
        }
        case XCB_GE_GENERIC: {
            // An XInput 2 device event as libxcb lays it out: the full
            // sequence number after the child window, then the root
            // position in 16.16 fixed point.
            constexpr uint16_t kButtonPress = 4;
            constexpr uint16_t kMotion = 6;
            if (m_xinput == 0 || bytes[1] != m_xinput)
                break;
            uint16_t type = 0;
            std::memcpy(&type, bytes + 8, sizeof type);
            // Type 5, between the two constants, is the button release.
            if (type < kButtonPress || type > kMotion)
                break;
            uint32_t time = 0;
            int32_t rootX = 0;
            int32_t rootY = 0;
            std::memcpy(&time, bytes + 12, sizeof time);
            std::memcpy(&rootX, bytes + 36, sizeof rootX);
            std::memcpy(&rootY, bytes + 40, sizeof rootY);
            // Dividing by 65536 undoes the fixed point: 6586368 is 100.5 and rounds to 101.
            add(time, QPoint(qRound(rootX / 65536.0), qRound(rootY / 65536.0)));
            break;
        }
        default:
            break;
        }
        // Never consumes the event; Qt goes on to handle it as usual.
        return false;
    }

private:
    struct Event {
        bool valid = false;
        uint32_t time = 0;
        QPoint at;
    };

    void add(uint32_t time, QPoint at)
    {
        // A ring: once all slots are full, each new event overwrites the oldest, whose time can
        // then no longer be found.
        m_events[m_next] = {true, time, at};
        m_next = (m_next + 1) % m_events.size();
    }

    std::array<Event, 64> m_events{};
    std::size_t m_next = 0;
    uint8_t m_xinput = 0;
    bool m_installed = false;
};

} // namespace
#endif

void keepDevicePointerPositions()
{
#ifdef VORNAL_HAVE_XCB
    if (xcb_connection_t *connection = x11Connection())
        DevicePointerLog::instance().install(connection);
#endif
}

std::optional<QPoint> devicePointerPosition(quint64 eventTimestamp)
{
#ifdef VORNAL_HAVE_XCB
    // Empty until keepDevicePointerPositions has installed the filter, since only the filter adds
    // entries.
    return DevicePointerLog::instance().at(eventTimestamp);
#else
    Q_UNUSED(eventTimestamp);
    return std::nullopt;
#endif
}

// Takes the same coordinates deviceFramePosition returns, so a position read there plus an offset
// can be passed straight in.
void moveFrameInDevicePixels(QWidget *window, QPoint topLeft)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return;
    // North-west gravity: the frame's corner goes there; x and y given;
    // from an application.
    constexpr uint32_t kNorthWest = 1;
    constexpr uint32_t kXAndY = (1U << 8) | (1U << 9);
    constexpr uint32_t kFromApplication = 1U << 12;
    // The zeros for width and height are ignored, as their presence bits are not set, so the size
    // stays. A negative coordinate keeps its bit pattern through the cast: -5 travels as
    // 4294967291.
    sendToWindowManager(connection, rootOf(connection), static_cast<xcb_window_t>(window->winId()),
                        atom(connection, "_NET_MOVERESIZE_WINDOW"),
                        {kNorthWest | kXAndY | kFromApplication, static_cast<uint32_t>(topLeft.x()),
                         static_cast<uint32_t>(topLeft.y()), 0, 0});
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(topLeft);
#endif
}

} // namespace vornal::platform::windowSystem
