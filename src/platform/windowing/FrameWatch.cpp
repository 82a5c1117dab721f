// The one watcher of a window's frame.
#include "platform/windowing/FrameWatch.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace vornal::platform {

FrameWatch::FrameWatch(QWidget *window, std::function<void()> onFramed, Times times)
    : QObject(window)
    , m_window(window)
    , m_onFramed(std::move(onFramed))
    , m_times(times)
    , m_awaiting(times == Times::Once)
{
    window->installEventFilter(this);
}

bool FrameWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window || !m_onFramed)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        if (watched != m_window)
            break;
        if (m_times == Times::EveryShow) {
            if (event->spontaneous())
                break;
            m_awaiting = true;
        }
        if (!m_awaiting)
            break;
        // A frame drawn around a window that keeps its client position moves
        // nothing, so Qt sends no event for it; the first exposure follows it.
        if (QWindow *handle = m_window->windowHandle())
            handle->installEventFilter(this);
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
        if (m_awaiting && m_window->isVisible() && m_window->frameGeometry().size() != m_window->size()) {
            m_awaiting = false;
            if (QWindow *handle = m_window->windowHandle())
                handle->removeEventFilter(this);
            if (m_times == Times::Once) {
                m_window->removeEventFilter(this);
                auto onFramed = std::move(m_onFramed);
                m_onFramed = nullptr;
                onFramed();
            } else {
                m_onFramed();
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::platform
