#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace vornal::forms {

// Calls back once, as soon as the window manager's frame around a shown
// window is known. Qt learns the frame only after the window is mapped, so
// placement that depends on the outer size must be finished then; where no
// window manager draws a frame the outer and client sizes are the same and
// nothing is called.
class FrameWatch : public QObject {
    Q_OBJECT
public:
    FrameWatch(QWidget *window, std::function<void()> onFramed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onFramed;
};

} // namespace vornal::forms
