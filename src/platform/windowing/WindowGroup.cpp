// The windows that go to the tray and come back with the main window.
#include "platform/windowing/WindowGroup.h"

#include "platform/windowing/Stacking.h"
#include "platform/windowing/WindowSystem.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vornal::platform {

WindowGroup::WindowGroup(QWidget *mainWindow, WindowList companions)
    : QObject(mainWindow)
    , m_main(mainWindow)
    , m_companions(std::move(companions))
{
    mainWindow->installEventFilter(this);
}

void WindowGroup::record()
{
    m_others.clear();
    if (!m_main)
        return;
    m_mainFrame = m_main->frameGeometry().topLeft();
    const QList<QWidget *> companions = m_companions ? m_companions() : QList<QWidget *>();
    const QList<QWidget *> stacked = windowSystem::stackingOrder(companions);
    for (QWidget *window : stacked)
        m_others.append({window, window->frameGeometry().topLeft()});
}

void WindowGroup::hideAll()
{
    if (!m_main)
        return;
    // A second report of the same minimise must not forget the first record.
    if (m_away) {
        // Minimised with its companions before a tray icon had docked: the
        // record stands, and now the main window leaves the taskbar too.
        if (m_withMainOnTaskbar) {
            m_withMainOnTaskbar = false;
            m_main->hide();
        }
        return;
    }
    record();
    m_away = true;
    m_withMainOnTaskbar = false;
    for (const Shown &shown : std::as_const(m_others))
        shown.window->hide();
    m_main->hide();
}

void WindowGroup::minimiseWithMain()
{
    if (m_away || !m_main)
        return;
    record();
    m_away = true;
    m_withMainOnTaskbar = true;
    for (const Shown &shown : std::as_const(m_others))
        shown.window->hide();
}

void WindowGroup::bringBack(const Shown &shown)
{
    QWidget *window = shown.window;
    if (!window)
        return;
    // Iconified by the window manager along the way: back to normal first.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (windowSystem::canPlaceWindows() && !window->isVisible())
        window->move(shown.frame);
    windowSystem::bringBack(window);
}

void WindowGroup::bringBackBehind(const Shown &shown)
{
    if (!shown.window)
        return;
    // Mapped without taking the focus: the main window keeps the front.
    const bool quiet = shown.window->testAttribute(Qt::WA_ShowWithoutActivating);
    shown.window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    bringBack(shown);
    shown.window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
}

void WindowGroup::restore()
{
    if (!m_main)
        return;
    const bool wasAway = m_away;
    m_away = false;
    if (!m_withMainOnTaskbar || !m_main->isVisible())
        bringBack({m_main, m_mainFrame});
    QWidget *last = nullptr;
    if (wasAway) {
        for (const Shown &shown : std::as_const(m_others)) {
            bringBackBehind(shown);
            last = shown.window ? shown.window.data() : last;
        }
    }
    m_others.clear();
    windowSystem::present(m_main);
    // A window manager that focuses every window it maps would still give
    // the front to the last of them: once that one is on screen, the main
    // window takes it back.
    if (last && last->windowHandle()) {
        m_lastBack = last->windowHandle();
        m_lastBack->installEventFilter(this);
    }
}

bool WindowGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lastBack && event->type() == QEvent::Expose && m_lastBack->isExposed()) {
        m_lastBack->removeEventFilter(this);
        m_lastBack = nullptr;
        QTimer::singleShot(0, this, [this] {
            if (m_main && m_main->isVisible())
                windowSystem::raise(m_main);
        });
    }
    // Restored from the taskbar by the window manager: the others follow.
    if (watched == m_main && event->type() == QEvent::WindowStateChange && m_away && m_withMainOnTaskbar &&
        !m_main->isMinimized() && m_main->isVisible())
        QTimer::singleShot(0, this, [this] {
            if (m_away && m_main && !m_main->isMinimized())
                restore();
        });
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::platform
