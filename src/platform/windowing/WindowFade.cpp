// The fade-in and fade-out of a window's translucency.
#include "platform/windowing/WindowFade.h"

#include "platform/windowing/Closing.h"
#include "platform/windowing/Stacking.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowSystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vornal::platform {

namespace {

constexpr quint8 kFadeInStep = 5;
// A precise timer, so the 48 ticks from 0 take about a quarter of a second.
constexpr int kFadeInIntervalMs = 5;
// The fade-out's pace: one level a millisecond, so its 241 levels take
// about as long as the fade-in and a compositor paints some sixteen of them
// a frame. Without it the whole fade-out lies within one frame and the
// window just vanishes.
constexpr qint64 kFadeOutStepNs = 1'000'000;
// How long the last step of the fade-out stays on screen: a few frames.
constexpr qint64 kLastStepMs = 60;

// How long the fade-out sleeps at most between looks at the events.
constexpr qint64 kNapNs = 250'000;

// Processes events until the clock reaches the deadline, in short naps
// between them: it ends on the clock alone, whatever events come or not
// (the fade-out may run inside a timer's or a notifier's handler).
void processEventsUntil(const QElapsedTimer &clock, qint64 deadlineNs)
{
    QCoreApplication::processEvents();
    for (qint64 left = deadlineNs - clock.nsecsElapsed(); left > 0; left = deadlineNs - clock.nsecsElapsed()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(left, kNapNs)));
        QCoreApplication::processEvents();
    }
}

} // namespace

WindowFade::WindowFade(Translucency *translucency)
    : QObject(translucency->window())
    , m_translucency(translucency)
    , m_window(translucency->window())
{ }

WindowFade::~WindowFade()
{
    windowSystem::setClosing(false);
}

void WindowFade::fadeIn()
{
    if (m_timer || m_closing || m_closed)
        return;
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kFadeInIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &WindowFade::fadeInStep);
    m_timer->start();
}

void WindowFade::fadeInStep()
{
    // 8-bit arithmetic on purpose: the step wraps like the stored level does.
    const auto level = static_cast<quint8>(m_translucency->alphaBlendValue() + kFadeInStep);
    m_translucency->setAlphaBlendValue(level);
    if (level == kFadedInLevel)
        stopFadeIn();
    else
        emit fadeInStepped();
}

void WindowFade::stopFadeIn()
{
    if (!m_timer)
        return;
    m_timer->stop();
    delete m_timer;
    emit fadeInEnded();
}

bool WindowFade::fadeOutBeforeClose()
{
    if (m_closing || m_closed)
        return false;
    m_closing = true;
    windowSystem::setClosing(true);
    if (m_window) {
        if (QWindow *handle = m_window->windowHandle())
            handle->installEventFilter(this);
        m_window->setEnabled(false);
    }
    // The fade-in ends here: a tick of it between the steps, or during the
    // pause at 0, would show the window again after the fade-out.
    stopFadeIn();
    QElapsedTimer clock;
    clock.start();
    // Each level once, in order, on a deadline of its own from the start: a
    // late step shortens the next wait rather than stretching the fade.
    // Not where the program paints the levels itself (Wayland): a paint a
    // millisecond waits on the compositor for buffers, inside Qt 6.4's
    // plugin, whose two reading threads can then leave it waiting for ever.
    const bool paced = !wayland::paintsTranslucency();
    for (int level = kFadedInLevel; level >= 0; --level) {
        m_translucency->setAlphaBlendValue(static_cast<quint8>(level));
        if (level > 0 && paced)
            processEventsUntil(clock, (kFadedInLevel - level + 1) * kFadeOutStepNs);
        else
            QCoreApplication::processEvents();
    }
    // Mapped at 0 a little longer: a compositor that has not painted the
    // last level yet would otherwise show the window being destroyed as
    // it last saw it, or opaque.
    if (m_window && m_window->isVisible() && windowSystem::canBlendWindows()) {
        windowSystem::flush();
        processEventsUntil(clock, clock.nsecsElapsed() + kLastStepMs * 1'000'000);
        // Gone from the screen at 0 before it is destroyed: the window
        // manager may still be catching up with the levels.
        windowSystem::withdraw(m_window);
    }
    // The window is hidden next: not while Qt's Wayland plugin still hears of a frame.
    wayland::settleFrames({m_window.data()});
    m_closing = false;
    m_closed = true;
    return true;
}

bool WindowFade::eventFilter(QObject *watched, QEvent *event)
{
    // Qt accepts a close of a window that is already closing without asking
    // the widget, and then destroys the native window: the window manager's
    // second close would cut the fade-out off.
    if (event->type() == QEvent::Close && m_window && watched == m_window->windowHandle() && (m_closing || m_closed)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::platform
