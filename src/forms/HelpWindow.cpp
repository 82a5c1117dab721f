// The Help window ("Справка"): its text, its outer size kept once framed.
#include "forms/HelpWindow.h"

#include "platform/accessibility/AccessibleWindows.h"
#include "platform/skin/Fonts.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/windowing/DesktopHints.h"
#include "platform/windowing/FrameWatch.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WindowPlacement.h"

#include <QShortcut>

namespace vornal::forms {

namespace {
const QRect kOuter(244, 376, 622, 171);
}

HelpWindow::HelpWindow()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Справка"));
    // Outer bounds: Qt puts the frame's corner here, and the client shrinks
    // by the frame once the window manager has drawn it (without one the
    // client keeps the whole size).
    resize(kOuter.size());
    platform::windowSystem::setCaptionButtons(this, platform::windowSystem::CaptionButtons::All);
    new platform::WindowPlacement(this, kOuter.topLeft());
    new platform::FrameWatch(this, [this] {
        const QSize frame = frameGeometry().size() - size();
        resize(kOuter.size() - frame);
    });

    m_helpText = new platform::SkinnedLabel(this);
    m_helpText->setObjectName(QStringLiteral("sLabel1"));
    m_helpText->setFont(platform::fonts::msSansSerif(13));
    QPalette labelPalette = m_helpText->palette();
    labelPalette.setColor(QPalette::WindowText, platform::SkinManager::look().text);
    m_helpText->setPalette(labelPalette);
    m_helpText->setLineHeight(16);
    m_helpText->move(8, 24);
    // The misspellings are the game's own.
    m_helpText->setCaption(
        QStringLiteral("Эта программа предназначена для того чтобы проверить ваши знания в оборудовании\n"
                       "\n"
                       "Чтобы узнать ПОЛНУЮ характеристику оборудования, нужно навести курсор на название\n"
                       "и подождать немного, выскачит подсказка с полной характеристикой.\n"
                       "\n"
                       "Чтобы сделать полный сброс балов нужно нажать на кнопку в главном окне 2 раза"));
    // Read on opening, and line by line with the arrow keys.
    setAccessibleDescription(m_helpText->caption());
    platform::makeReadableText(m_helpText);

    // Escape hides it, as its close button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    m_translucency = new platform::Translucency(this, platform::kFadedInLevel);
}

} // namespace vornal::forms
