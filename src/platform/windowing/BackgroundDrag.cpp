// Moving a window by dragging its background.
#include "platform/windowing/BackgroundDrag.h"

#include "platform/windowing/Closing.h"
#include "platform/windowing/WindowSystem.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vornal::platform {

BackgroundDrag::BackgroundDrag(QWidget *window, QWidget *background)
    : QObject(window)
    , m_window(window)
    , m_background(background)
{
    background->installEventFilter(this);
    windowSystem::keepDevicePointerPositions();
}

void BackgroundDrag::mouseDown(const QPoint &clientPos, const QPointF &globalPos, quint64 timestamp)
{
    // Nothing moves while the program closes.
    if (windowSystem::isClosing())
        return;
    m_dragging = true;
    m_dragX = clientPos.x();
    m_dragY = clientPos.y();
    m_pressGlobal = globalPos;
    m_pressWindowPos = m_window ? m_window->pos() : QPoint();
    m_pressDeviceFrame.reset();
    m_lastDeviceStep = QPoint();
    // Scaled, a logical position stands for several device pixels, and the
    // window can sit on any of them.
    m_pressDevicePointer.reset();
    if (m_window && !qFuzzyCompare(m_window->devicePixelRatioF(), 1.0)) {
        m_pressDeviceFrame = windowSystem::deviceFramePosition(m_window);
        if (m_pressDeviceFrame)
            m_pressDevicePointer = windowSystem::devicePointerPosition(timestamp);
    }
    if (!windowSystem::canPlaceWindows() && m_window && m_window->windowHandle()) {
        m_dragging = false;
        m_window->windowHandle()->startSystemMove();
    }
}

void BackgroundDrag::mouseMove(const QPointF &globalPos, quint64 timestamp)
{
    if (!m_dragging || !m_window)
        return;
    // Measured from the press in screen coordinates, so a move event that
    // still refers to the old window position cannot make the window jump.
    const QPointF moved = globalPos - m_pressGlobal;
    if (m_pressDeviceFrame) {
        // In device pixels: a logical position would round once more on
        // the way there, and the window would lag or lead the pointer.
        // The pointer in device pixels as the X server gave it: a logical
        // position rounded to a whole logical pixel is up to half of one off.
        const std::optional<QPoint> pointer =
            m_pressDevicePointer ? windowSystem::devicePointerPosition(timestamp) : std::nullopt;
        const qreal ratio = m_window->devicePixelRatioF();
        const QPoint step =
            pointer ? *pointer - *m_pressDevicePointer : QPoint(qRound(moved.x() * ratio), qRound(moved.y() * ratio));
        if (step != m_lastDeviceStep) {
            m_lastDeviceStep = step;
            windowSystem::moveFrameInDevicePixels(m_window, *m_pressDeviceFrame + step);
        }
        return;
    }
    const QPoint target = m_pressWindowPos + moved.toPoint();
    if (target.x() != m_window->x())
        m_window->move(target.x(), m_window->y());
    if (target.y() != m_window->y())
        m_window->move(m_window->x(), target.y());
}

void BackgroundDrag::mouseUp()
{
    m_dragging = false;
}

bool BackgroundDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_background)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Qt grabs the mouse for the pressed widget until the last button is
        // released, so the release always reaches us, whatever the button.
        auto *e = static_cast<QMouseEvent *>(event);
        // A press a child control did not take is passed on to us; it still
        // belongs to the control and moves nothing.
        if (m_background->childAt(e->position().toPoint()))
            return false;
        const QPoint client = m_background->mapTo(m_window, e->position().toPoint());
        mouseDown(client, e->globalPosition(), e->timestamp());
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        mouseMove(e->globalPosition(), e->timestamp());
        return m_dragging;
    }
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            break;
        // Qt drops a move within the same logical pixel (half of one at 2x
        // or more): the window catches up with the pointer here.
        if (m_pressDevicePointer) {
            auto *e = static_cast<QMouseEvent *>(event);
            mouseMove(e->globalPosition(), e->timestamp());
        }
        mouseUp();
        return true;
    case QEvent::Hide:
        mouseUp();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::platform
