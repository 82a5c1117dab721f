#include "forms/FrameWatch.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vornal::forms {

FrameWatch::FrameWatch(QWidget *window, std::function<void()> onFramed)
    : QObject(window)
    , m_window(window)
    , m_onFramed(std::move(onFramed))
{
    window->installEventFilter(this);
}

bool FrameWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window || !m_onFramed)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        // A frame drawn around a window that keeps its client position moves
        // nothing, so Qt sends no event for it; the first exposure follows it.
        if (watched == m_window && m_window->windowHandle())
            m_window->windowHandle()->installEventFilter(this);
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
        if (m_window->isVisible() && m_window->frameGeometry().size() != m_window->size()) {
            m_window->removeEventFilter(this);
            if (QWindow *handle = m_window->windowHandle())
                handle->removeEventFilter(this);
            auto onFramed = std::move(m_onFramed);
            m_onFramed = nullptr;
            onFramed();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::forms
