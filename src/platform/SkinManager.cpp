/*
 * Puts a WlmStyle and its palette on the whole application, and keeps a file-wide pointer to the
 * manager that last did so, which active() returns.
 */
#include "SkinManager.h"

#include "WlmStyle.h"

#include <QApplication>

namespace vornal::platform {

namespace {
SkinManager *g_active = nullptr;
}

SkinManager::SkinManager(QObject *parent)
    : QObject(parent)
    , m_skinName(QStringLiteral("WLM (internal)"))
{
    setObjectName(QStringLiteral("sSkinManager1"));
}

SkinManager::~SkinManager()
{
    // A second manager's apply() may have taken the pointer over; clearing it then would hide a
    // manager still alive.
    if (g_active == this)
        g_active = nullptr;
}

QStringList SkinManager::internalSkins()
{
    return {QStringLiteral("Office2007 Black (internal)"), QStringLiteral("BlueIce (internal)"),
            QStringLiteral("BluePlastic (internal)"),      QStringLiteral("Cold (internal)"),
            QStringLiteral("MacMetal (internal)"),         QStringLiteral("Office12Style (internal)"),
            QStringLiteral("Sapphire (internal)"),         QStringLiteral("Shine (internal)"),
            QStringLiteral("Steam (internal)"),            QStringLiteral("WLM (internal)")};
}

SkinManager *SkinManager::active()
{
    return g_active;
}

void SkinManager::apply()
{
    if (m_active)
        return;
    m_active = true;
    g_active = this;
    // Only the WLM skin is ever used; the others are names only.
    if (!qobject_cast<WlmStyle *>(QApplication::style())) {
        // The application takes ownership in setStyle(), so the style outlives this manager and
        // must not be deleted here.
        auto *style = new WlmStyle;
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
}

} // namespace vornal::platform
