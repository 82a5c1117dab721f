// The skin in charge: the style installed and the look every other part reads.
#include "platform/skin/SkinManager.h"

#include "platform/skin/WlmStyle.h"

#include <QApplication>

namespace vornal::platform {

SkinManager::SkinManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("sSkinManager1"));
}

const SkinLook &SkinManager::look()
{
    return WlmStyle::look();
}

void SkinManager::apply()
{
    // WLM is the one skin the program has.
    if (!qobject_cast<WlmStyle *>(QApplication::style())) {
        auto *style = new WlmStyle;
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
}

} // namespace vornal::platform
