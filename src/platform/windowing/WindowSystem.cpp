// The window system's capabilities and the requests made of it directly.
#include "platform/windowing/WindowSystem.h"

#include "platform/windowing/X11Connection.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace vornal::platform::windowSystem {

namespace {

bool isX11OrNative()
{
    // Worked out once, on the first call, and kept for the rest of the run. That call has to come
    // after the QGuiApplication is built, or an answer from an unsettled platform name would
    // stick.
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
// Asked afresh on each call and matched by prefix, so a name such as wayland-egl counts too. The
// offscreen platform gets true here, though false from the other two.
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
    // Waits for the server's answer, a full round trip. On failure the reply is null and error is
    // set; on success error stays null, which free() accepts.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), &error);
    std::free(error);
    if (!tree)
        return false;
    // A window standing alone has the root as its parent. Any other parent counts as embedding, a
    // window manager's frame included.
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
    // internalWinId() only reports an existing native window, where winId() would create one.
    if (!connection || !window || !window->isVisible() || !window->internalWinId())
        return;
    const qreal level = window->windowOpacity();
    // Opaque: Qt leaves the property off, and so do we.
    if (level >= 1.0)
        return;
    // As Qt writes it: the fraction of 0xFFFFFFFF.
    const auto value = static_cast<uint32_t>(qRound64(qBound(qreal(0), level, qreal(1)) * 0xFFFFFFFF));
    // At opacity 0.5 the value is 2147483648. Replacing a property notifies its watchers even when
    // the value is unchanged, which gives the window manager cause to read it again.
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
    // Without the created check, winId() below would make a native window just to answer a query.
    if (!connection || !window || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const xcb_window_t root = rootOf(connection);
    if (!wmSupports(connection, root, {"_NET_MOVERESIZE_WINDOW", "_NET_FRAME_EXTENTS"}))
        return std::nullopt;
    const auto client = static_cast<xcb_window_t>(window->winId());
    const std::vector<uint32_t> extents =
        listProperty(connection, client, atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // The four extents come as left, right, top, bottom, hence indexes 0 and 2 below. A client at
    // (110, 230) with extents 10, 10, 30, 10 has its frame at (100, 200).
    if (extents.size() != 4)
        return std::nullopt;
    xcb_translate_coordinates_reply_t *reply =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint frame(reply->dst_x - static_cast<int>(extents[0]), reply->dst_y - static_cast<int>(extents[2]));
    std::free(reply);
    return frame;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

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
    // The first word comes to 0x1301. Width and height are 0 and ignored, as their flag bits are
    // not set. A negative coordinate survives the cast: -5 travels as 0xFFFFFFFB and is read back
    // as signed.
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
