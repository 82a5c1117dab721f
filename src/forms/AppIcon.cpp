#include "AppIcon.h"

namespace vornal::forms {

QIcon appIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        i.addFile(QStringLiteral(":/vornal/icons/vornal-48.png"), QSize(48, 48));
        return i;
    }();
    return icon;
}

} // namespace vornal::forms
