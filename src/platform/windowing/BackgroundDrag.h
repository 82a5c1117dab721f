#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class QMouseEvent;
class QWidget;

namespace vornal::platform {

// Moves a window while any mouse button is held on its own background
// (never on a child control): the client point under the pointer at the
// press stays under it. Where the platform does not let programs place
// windows (Wayland) it asks the compositor to move the window instead.
class BackgroundDrag : public QObject {
    Q_OBJECT
public:
    // background: the widget whose bare surface counts as the window's
    // client area (the window itself or its central widget).
    BackgroundDrag(QWidget *window, QWidget *background);

    bool dragging() const { return m_dragging; }
    QPoint dragPoint() const { return {m_dragX, m_dragY}; }

    // timestamp: the mouse event's (QInputEvent::timestamp()), by which the
    // pointer's device position is found; 0 where there is none.
    void mouseDown(const QPoint &clientPos, const QPointF &globalPos, quint64 timestamp = 0);
    void mouseMove(const QPointF &globalPos, quint64 timestamp = 0);
    void mouseUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_background;
    bool m_dragging = false;
    int m_dragX = 0;
    int m_dragY = 0;
    QPointF m_pressGlobal;
    QPoint m_pressWindowPos;
    // On a scaled screen: the frame in device pixels at the press.
    std::optional<QPoint> m_pressDeviceFrame;
    // And the pointer in device pixels: the events' logical positions are
    // whole logical pixels, up to half of one off the device pixel.
    std::optional<QPoint> m_pressDevicePointer;
    QPoint m_lastDeviceStep;
};

} // namespace vornal::platform
