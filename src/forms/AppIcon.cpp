// The program's own icon in every size, for the tray and the desktop.
#include "forms/AppIcon.h"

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
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        if (size <= largest)
            icon.addFile(QStringLiteral(":/vornal/icons/vornal-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

QIcon appIcon()
{
    static const QIcon icon = iconUpTo(256);
    return icon;
}

QIcon appWindowIcon(qreal devicePixelRatio)
{
    // X11 sends every size of a window's icon to the window manager before
    // the window maps; the large ones only slow the start down.
    return iconUpTo(qCeil(64 * devicePixelRatio));
}

} // namespace vornal::forms
