// What differs on a Wayland compositor.
#include "platform/windowing/WaylandWindows.h"

#include <QGraphicsEffect>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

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
