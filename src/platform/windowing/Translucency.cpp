// A window's translucency, given to the window system or painted by the program.
#include "platform/windowing/Translucency.h"

#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowSystem.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vornal::platform {

Translucency::Translucency(QWidget *window, quint8 initialLevel)
    : QObject(window)
    , m_window(window)
    , m_level(initialLevel)
{
    window->installEventFilter(this);
    wayland::prepareTranslucency(window);
    apply();
}

QWidget *Translucency::window() const
{
    return m_window.data();
}

Translucency *Translucency::of(const QWidget *window)
{
    return window ? window->findChild<Translucency *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void Translucency::setAlphaBlendValue(quint8 level)
{
    if (level == m_level)
        return;
    m_level = level;
    apply();
    emit alphaBlendValueChanged(level);
}

void Translucency::apply()
{
    if (m_window && wayland::paintsTranslucency()) {
        wayland::paintAtLevel(m_window, m_level);
        return;
    }
    if (!m_window || !windowSystem::canBlendWindows())
        return;
    m_window->setWindowOpacity(m_level / 255.0);
    windowSystem::flush();
}

bool Translucency::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return QObject::eventFilter(watched, event);
    // A native window created after the level was set must get it too.
    if (watched == m_window && event->type() == QEvent::WinIdChange)
        apply();
    // Each time the window manager maps it anew, once it is on screen, the
    // level once more: not every one takes it over from a window it has
    // managed before.
    if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous() && m_window->windowHandle()) {
        m_awaitingExposure = true;
        m_window->windowHandle()->installEventFilter(this);
    }
    if (m_awaitingExposure && watched == m_window->windowHandle() && event->type() == QEvent::Expose &&
        m_window->windowHandle()->isExposed()) {
        m_awaitingExposure = false;
        watched->removeEventFilter(this);
        windowSystem::renewOpacity(m_window);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::platform
