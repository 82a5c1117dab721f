#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace vornal::platform {

// Calls back as soon as the window manager's frame around a shown window is
// known. Qt learns the frame only after the window is mapped, so anything
// that depends on the outer size (a size or a place) must be finished then;
// where no window manager draws a frame the outer and client sizes are the
// same and nothing is called. Once: for the window's first frame only;
// EveryShow: again after each show the program makes (not a return from
// minimised, which keeps its frame).
class FrameWatch : public QObject {
    Q_OBJECT
public:
    enum class Times { Once, EveryShow };

    FrameWatch(QWidget *window, std::function<void()> onFramed, Times times = Times::Once);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onFramed;
    Times m_times;
    bool m_awaiting;
};

} // namespace vornal::platform
