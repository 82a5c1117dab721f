// What differs on a Wayland compositor.
#include "platform/windowing/WaylandWindows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

// LeakSanitizer's own check, there only in the sanitizer build.
// NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming): the sanitizer runtime's name
extern "C" __attribute__((weak)) void __lsan_do_leak_check();

namespace vornal::platform::wayland {

namespace {

// A window's whole content at one opacity. A change of the level alone
// draws the last picture again: Qt keeps its own copy of that picture until
// anything in the window changes, and drops it then, which leaves this copy
// the only one. Qt's own opacity effect would paint every control again.
class LevelEffect : public QGraphicsEffect {
public:
    explicit LevelEffect(QObject *parent)
        : QGraphicsEffect(parent)
    { }

    void setLevel(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void draw(QPainter *painter) override
    {
        if (m_picture.isNull() || m_picture.isDetached())
            m_picture = sourcePixmap(Qt::DeviceCoordinates, &m_offset, QGraphicsEffect::NoPad);
        if (m_picture.isNull())
            return;
        painter->save();
        painter->setWorldTransform(QTransform());
        // What was there goes first: Qt's Wayland buffers keep the last
        // frame where only a part is drawn again, and drawing over it would
        // add the level twice.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(QRectF(m_offset, m_picture.deviceIndependentSize()), Qt::transparent);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (m_opacity > 0) {
            painter->setOpacity(m_opacity);
            painter->drawPixmap(m_offset, m_picture);
        }
        painter->restore();
    }

    void sourceChanged(ChangeFlags /*flags*/) override { m_picture = QPixmap(); }

private:
    qreal m_opacity = 1.0;
    QPixmap m_picture;
    QPoint m_offset;
};

// While frames settle: which windows have had their update since it was
// asked for, and whether anything in them was drawn meanwhile.
class FrameSettling : public QObject {
public:
    explicit FrameSettling(const QList<QWidget *> &windows)
    {
        for (QWidget *window : windows)
            m_windows.append({window, window->windowHandle(), false});
    }

    // Asks each window still shown for an update. Qt delivers it at once
    // when no frame is on its way, and otherwise once the compositor has
    // taken that frame and the plugin's thread is done with it.
    void askForUpdates()
    {
        m_drawn = false;
        for (Entry &entry : m_windows) {
            entry.updated = !shown(entry);
            if (!entry.updated)
                entry.handle->requestUpdate();
        }
    }

    bool allUpdated() const
    {
        return std::ranges::all_of(m_windows, [](const Entry &entry) { return entry.updated || !shown(entry); });
    }
    bool drawn() const { return m_drawn; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A frame the compositor took late had left the window unexposed;
        // taken at last, it exposes the window again instead.
        const auto *handle = qobject_cast<QWindow *>(watched);
        const bool exposed = event->type() == QEvent::Expose && handle && handle->isExposed();
        if (event->type() == QEvent::UpdateRequest || exposed) {
            for (Entry &entry : m_windows) {
                if (watched != entry.handle)
                    continue;
                entry.updated = true;
                // Qt's widgets answer a window's update with a whole new
                // frame; this one was only asked for to hear of the last.
                if (event->type() == QEvent::UpdateRequest)
                    return true;
            }
        } else if (event->type() == QEvent::Paint) {
            if (const auto *widget = qobject_cast<QWidget *>(watched))
                for (const Entry &entry : std::as_const(m_windows))
                    if (widget->window() == entry.window)
                        m_drawn = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Entry {
        QPointer<QWidget> window;
        QPointer<QWindow> handle;
        bool updated;
    };
    static bool shown(const Entry &entry) { return entry.window && entry.handle && entry.window->isVisible(); }

    QList<Entry> m_windows;
    bool m_drawn = false;
};

} // namespace

bool isActive()
{
    static const bool active = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    return active;
}

void setDesignedSize(QWidget *window, QSize size)
{
    if (!isActive()) {
        window->setFixedSize(size);
        return;
    }
    window->setMinimumSize(size);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->resize(size);
}

void onMinimiseRequested(QWidget *window, QObject *context, std::function<void()> minimised)
{
    if (!isActive() || !window)
        return;
    // The native window is needed to hear of the request at all.
    window->winId();
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    QObject::connect(handle, &QWindow::windowStateChanged, context,
                     [handle, minimised = std::move(minimised)](Qt::WindowState state) {
                         if (state != Qt::WindowMinimized)
                             return;
                         // Forgotten at once: a later show must not ask for it again.
                         handle->setWindowStates(handle->windowStates() & ~Qt::WindowMinimized);
                         minimised();
                     });
}

void remapAndActivate(QWidget *window)
{
    if (!isActive() || !window)
        return;
    if (QWindow *handle = window->windowHandle())
        handle->setWindowStates(handle->windowStates() & ~Qt::WindowMinimized);
    // A new surface, which any compositor maps in front.
    if (window->isVisible())
        window->hide();
    window->show();
    window->activateWindow();
}

void settleFrames(const QList<QWidget *> &windows)
{
    if (!isActive())
        return;
    QList<QWidget *> shown;
    for (QWidget *window : windows)
        if (window && window->isWindow() && window->isVisible() && window->windowHandle())
            shown.append(window);
    if (shown.isEmpty())
        return;
    constexpr qint64 kLongestMs = 500;
    QElapsedTimer elapsed;
    elapsed.start();
    FrameSettling settling(shown);
    QCoreApplication::instance()->installEventFilter(&settling);
    // Sleeps between events rather than spinning; the timer wakes it.
    QTimer wake;
    wake.start(5);
    // Drawn meanwhile (what waited to be drawn, a fade still running, a
    // window exposed again): that frame is on its way now, and waited for.
    do {
        settling.askForUpdates();
        while (!settling.allUpdated() && elapsed.elapsed() < kLongestMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } while (settling.drawn() && elapsed.elapsed() < kLongestMs);
    QCoreApplication::instance()->removeEventFilter(&settling);
}

void hideSettled(const QList<QWidget *> &windows)
{
    if (!isActive())
        return;
    settleFrames(windows);
    // All at once: a window hidden may have others drawn again, later.
    for (QWidget *window : windows)
        if (window && window->isWindow() && window->isVisible())
            window->hide();
}

void endHere(int code)
{
    if (!isActive())
        return;
    std::fflush(nullptr);
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
    ::_exit(code);
}

void setPopupOwner(QWidget *popup, QWidget *owner)
{
    if (!isActive() || !popup || !owner)
        return;
    popup->winId();
    QWindow *ownerHandle = owner->window()->windowHandle();
    if (popup->windowHandle() && ownerHandle)
        popup->windowHandle()->setTransientParent(ownerHandle);
}

bool paintsTranslucency()
{
    return isActive();
}

void prepareTranslucency(QWidget *window)
{
    if (!paintsTranslucency() || !window)
        return;
    window->setAttribute(Qt::WA_TranslucentBackground);
    // The alpha channel is for the level alone: the window still paints its
    // own background, which the attribute would leave out.
    window->setAttribute(Qt::WA_NoSystemBackground, false);
    // Also when the level is painted through an effect, which draws no window background.
    window->setAutoFillBackground(true);
}

void paintAtLevel(QWidget *window, quint8 level)
{
    if (!paintsTranslucency() || !window)
        return;
    auto *effect = dynamic_cast<LevelEffect *>(window->graphicsEffect());
    if (!effect) {
        effect = new LevelEffect(window);
        window->setGraphicsEffect(effect);
    }
    effect->setLevel(level / 255.0);
    // Fully opaque, the window paints straight into its buffer.
    effect->setEnabled(level < 255);
}

} // namespace vornal::platform::wayland
