// The About window ("О программе"): its labels, the link, its place at the screen's centre.
#include "forms/AboutWindow.h"

#include "Version.h"
#include "forms/LinkLabel.h"

#include "platform/skin/Fonts.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/WlmStyle.h"
#include "platform/windowing/BackgroundDrag.h"
#include "platform/windowing/DesktopHints.h"
#include "platform/windowing/FrameWatch.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowPlacement.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QShortcut>

#ifndef VORNAL_AUTHOR_URL
#error "VORNAL_AUTHOR_URL comes from the build"
#endif

namespace vornal::forms {

AboutWindow::AboutWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    platform::wayland::setDesignedSize(this, {221, 168});
    platform::windowSystem::setCaptionButtons(this, platform::windowSystem::CaptionButtons::CloseOnly);

    const QFont labelFont = platform::fonts::arialUnicode(12);
    QPalette labelPalette = palette();
    labelPalette.setColor(QPalette::WindowText, platform::SkinManager::look().text);
    auto makeLabel = [&](const char *name, int top, const QString &text) {
        auto *label = new platform::SkinnedLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setFont(labelFont);
        label->setPalette(labelPalette);
        label->setLineHeight(16);
        label->move(8, top);
        label->setCaption(text);
        return label;
    };
    m_productLabel = makeLabel("sLabel1", 24, QStringLiteral("Имя продукта: Ворналь"));
    m_versionLabel = makeLabel("sLabel2", 48, QStringLiteral("Версия: ") + QLatin1String(kVersion));
    m_copyrightLabel = makeLabel("sLabel3", 72, QStringLiteral("© 2026 Разработчики Ворналя"));
    m_contactLabel = makeLabel("sLabel4", 96,
                               QStringLiteral("Автор ждёт ваших писем\n"
                                              "и отзывов на странице:\n"
                                              "\n"
                                              "Спасибо за игру!"));

    m_linkLabel = new LinkLabel(this);
    m_linkLabel->setObjectName(QStringLiteral("HyperLink1"));
    m_linkLabel->setDestination(QStringLiteral(VORNAL_AUTHOR_URL));
    m_linkLabel->setCaption(QStringLiteral(VORNAL_AUTHOR_URL));
    m_linkLabel->move(8, 128);
    m_linkLabel->resize(m_linkLabel->width(), 16);

    // Escape hides it, as its close button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);

    m_translucency = new platform::Translucency(this, platform::kFadedInLevel);
    m_drag = new platform::BackgroundDrag(this, this);
    // Its designed place is the screen's centre, set on the first show.
    new platform::WindowPlacement(this, pos());
    // The first centring can only guess the frame; finish it once the window manager has drawn it.
    new platform::FrameWatch(this, [this] { centreOnScreen(); });
}

void AboutWindow::setVisible(bool visible)
{
    // Centred on the first show only; later shows keep where it was left.
    // Placed before the window exists, so the window manager puts the frame
    // at that point.
    if (visible && !m_placed) {
        m_placed = true;
        centreOnScreen();
    }
    QWidget::setVisible(visible);
}

void AboutWindow::centreOnScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    platform::WindowPlacement::of(this)->setDesignedPosition(frame.topLeft());
}

void AboutWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_linkLabel->isVisible() || !m_linkLabel->wearsFocusMark())
        return;
    QPainter painter(this);
    painter.setClipRegion(QRegion(rect()) - QRegion(m_linkLabel->geometry()));
    platform::WlmStyle::drawFocusMark(&painter, m_linkLabel->focusMarkRect());
}

} // namespace vornal::forms
