#include "AppIcon.h"

// The resources sit in a static library, whose registration object the linker
// drops unless something calls it; the macro must stand outside any namespace.
static void initIconResources()
{
    Q_INIT_RESOURCE(vornal);
}

namespace vornal::forms {

QIcon appIcon()
{
    // Only the bitmaps: the small sizes are drawn separately so they stay
    // sharp in the tray, and Qt's SVG icon engine would keep just one bitmap
    // beside the drawing and scale that instead.
    static const QIcon icon = [] {
        initIconResources();
        QIcon i;
        for (const int size : {16, 24, 32, 48, 64, 128, 256})
            i.addFile(QStringLiteral(":/vornal/icons/vornal-%1.png").arg(size), QSize(size, size));
        return i;
    }();
    return icon;
}

} // namespace vornal::forms
