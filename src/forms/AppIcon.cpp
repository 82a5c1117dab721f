// The program's own icon in every size, for the tray and the desktop.
#include "forms/AppIcon.h"

#include <QGuiApplication>
#include <QtMath>

// The resources sit in a static library, whose registration object the linker
// drops unless something calls it; the macro must stand outside any namespace.
static void initIconResources()
{
    Q_INIT_RESOURCE(vornal);
}

namespace vornal::forms {

namespace {

// Only the bitmaps: the small sizes are drawn separately so they stay sharp
// in the tray, and Qt's SVG icon engine would keep just one bitmap beside
// the drawing and scale that instead.
QIcon iconUpTo(int largest)
{
    initIconResources();
    QIcon icon;
    // Up to the first at least that large: Qt scales an icon down, never up.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/vornal/icons/vornal-%1.png").arg(size), QSize(size, size));
        if (size >= largest)
            break;
    }
    return icon;
}

// No panel, title bar or task switcher shows the icon larger. The bitmaps
// beyond that, decoded, only weigh on the start: 0.3 MiB for 128 and 256.
constexpr int kLargestShown = 64;

} // namespace

QIcon appIcon()
{
    static const QIcon icon = iconUpTo(qCeil(kLargestShown * qApp->devicePixelRatio()));
    return icon;
}

QIcon appWindowIcon(qreal devicePixelRatio)
{
    // X11 sends every size of a window's icon to the window manager before
    // the window maps; the large ones only slow the start down.
    return iconUpTo(qCeil(kLargestShown * devicePixelRatio));
}

} // namespace vornal::forms
