#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef VORNAL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vornal::platform::windowSystem {

namespace {

bool isX11OrNative()
{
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

void raise(QWidget *window)
{
    if (!window || !canRaiseWindows())
        return;
    window->raise();
    window->activateWindow();
}

} // namespace vornal::platform::windowSystem
