#include "WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>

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

void raise(QWidget *window)
{
    if (!window || !canRaiseWindows())
        return;
    window->raise();
    window->activateWindow();
}

} // namespace vornal::platform::windowSystem
