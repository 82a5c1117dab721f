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

namespace vornal::platform {

namespace {

constexpr quint8 kFadeInStep = 5;
// A precise timer, so the 48 ticks from 0 take about a quarter of a second.
constexpr int kFadeInIntervalMs = 5;
// How long the last step of the fade-out stays on screen: a few frames.
constexpr qint64 kLastStepMs = 60;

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
    // A fade-in tick that comes in between adds to the level just set; the
    // next step sets its own, so the fade-out still ends at 0.
    for (int level = kFadedInLevel; level >= 0; --level) {
        m_translucency->setAlphaBlendValue(static_cast<quint8>(level));
        QCoreApplication::processEvents();
    }
    // Mapped at 0 a little longer: a compositor that has not painted the
    // last level yet would otherwise show the window being destroyed as
    // it last saw it, or opaque.
    if (m_window && m_window->isVisible() && windowSystem::canBlendWindows()) {
        windowSystem::flush();
        QElapsedTimer lingering;
        lingering.start();
        // Sleeps between events rather than spinning; the timer wakes it.
        QTimer wake;
        wake.start(5);
        while (lingering.elapsed() < kLastStepMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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
