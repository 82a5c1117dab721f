/*
 * Tells what the running Qt platform lets windows do, and moves, raises or flushes accordingly.
 * The functions that move or raise a window ask the matching question first and do nothing when
 * the answer is no or the window is null.
 */
#include "WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#ifdef VORNAL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vornal::platform::windowSystem {

namespace {

bool isX11OrNative()
{
    // Kept from the first call on, so that call must come after the application object exists.
    static const bool native = [] {
        const QString name = QGuiApplication::platformName();
        return name == QLatin1String("xcb") || name == QLatin1String("windows") ||
               name == QLatin1String("cocoa");
    }();
    return native;
}

} // namespace

bool canBlendWindows() { return isX11OrNative(); }
bool canPlaceWindows()
{
    // Only a Wayland compositor keeps window positions to itself.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
bool canRaiseWindows() { return isX11OrNative(); }

void flush()
{
#ifdef VORNAL_HAVE_XCB
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t *connection = x11->connection())
            xcb_flush(connection);
#endif
}

void keepReachable(QWidget *window)
{
    if (!window || !canPlaceWindows())
        return;
    const QRect frame = window->frameGeometry();
    // Enough of the title bar to grab it with the pointer.
    const QRect titleBar(frame.left(), frame.top(), frame.width(), 24);
    // A window narrower than 80 must show its full width on one screen. One 400 wide at x 1870 on
    // a screen 1920 wide shows only 50, so it is moved.
    const int grabWidth = std::min(frame.width(), 80);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        const QRect part = screen->availableGeometry().intersected(titleBar);
        if (part.width() >= grabWidth && part.top() == titleBar.top())
            return;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // right() is the last pixel inside, hence the + 1: in an area from 0 to 1919 a frame 400 wide
    // gets x 1520 at most. For one 2000 wide the limit would be -80; max raises it to 0, because
    // clamp needs its limits in order.
    const int x = std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    window->move(x, y);
}

void raise(QWidget *window)
{
    if (!window || !canRaiseWindows())
        return;
    window->raise();
    window->activateWindow();
}

} // namespace vornal::platform::windowSystem
