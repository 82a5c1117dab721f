#include "WindowPlacement.h"

#include "WindowSystem.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace vornal::platform {

namespace placement {

namespace {

// Where no window manager draws a title bar, a corner this big must stay
// on a screen for the window to count as reachable.
constexpr int kNominalCloseButton = 20;

int fitAxis(int position, int length, int areaStart, int areaLength)
{
    if (length >= areaLength)
        return areaStart;
    return std::clamp(position, areaStart, areaStart + areaLength - length);
}

qint64 areaOf(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// At a fractional scale Qt rounds every logical length to device pixels,
// and a frame that ends on the area's last logical pixel can end one device
// pixel past the screen: such areas lose their last logical pixel.
QRect usableArea(const QScreen *screen)
{
    QRect area = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    if (!qFuzzyCompare(ratio, std::round(ratio)))
        area.adjust(0, 0, -1, -1);
    return area;
}

} // namespace

QPoint fitInto(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame.topLeft();
    return {fitAxis(frame.left(), frame.width(), area.left(), area.width()),
            fitAxis(frame.top(), frame.height(), area.top(), area.height())};
}

QRect closeButton(const QRect &frame, int titleBarHeight)
{
    const int side = std::min(titleBarHeight > 0 ? titleBarHeight : kNominalCloseButton, frame.width());
    return {frame.left() + frame.width() - side, frame.top(), side, side};
}

bool reachable(const QRect &frame, int titleBarHeight, const QList<QRect> &areas)
{
    const QRect button = closeButton(frame, titleBarHeight);
    return std::any_of(areas.begin(), areas.end(), [&](const QRect &area) { return area.contains(button); });
}

QRect areaHolding(const QRect &frame, const Screens &screens)
{
    QRect best;
    qint64 bestShare = 0;
    for (const QRect &area : screens.areas) {
        const qint64 share = areaOf(area.intersected(frame));
        if (share > bestShare) {
            best = area;
            bestShare = share;
        }
    }
    return bestShare > 0 ? best : screens.underPointer;
}

QPoint place(const QRect &frame, int titleBarHeight, bool movedByPlayer, const Screens &screens)
{
    if (movedByPlayer) {
        if (reachable(frame, titleBarHeight, screens.areas))
            return frame.topLeft();
        return fitInto(frame, screens.underPointer);
    }
    return fitInto(frame, areaHolding(frame, screens));
}

Screens currentScreens()
{
    Screens screens;
    const QList<QScreen *> all = QGuiApplication::screens();
    for (const QScreen *screen : all)
        screens.areas.append(usableArea(screen));
    const QScreen *pointer = QGuiApplication::screenAt(QCursor::pos());
    if (!pointer)
        pointer = QGuiApplication::primaryScreen();
    if (pointer)
        screens.underPointer = usableArea(pointer);
    return screens;
}

} // namespace placement

namespace {

// Qt reports positions in logical pixels and the window manager in device
// pixels: on a scaled screen a window left alone can come back one off.
constexpr int kRoundingSlack = 2;

bool framed(const QWidget *window)
{
    return window->frameGeometry().size() != window->size();
}

QMargins marginsOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// A window never shown has no frame yet; another window of ours that has
// one, preferably of the same kind, tells what it will be.
QMargins expectedMargins(const QWidget *window)
{
    if (framed(window))
        return marginsOf(window);
    const QWidget *sameKind = nullptr;
    const QWidget *anyKind = nullptr;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *other : windows) {
        if (other == window || !other->isVisible() || !framed(other))
            continue;
        if (!anyKind)
            anyKind = other;
        if (!sameKind && other->windowType() == window->windowType())
            sameKind = other;
    }
    if (sameKind)
        return marginsOf(sameKind);
    return anyKind ? marginsOf(anyKind) : QMargins();
}

} // namespace

WindowPlacement::WindowPlacement(QWidget *window, QPoint designed)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("WindowPlacement"));
    window->installEventFilter(this);
    setDesignedPosition(designed);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (QScreen *screen : screens)
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &WindowPlacement::screensChanged);
}

WindowPlacement *WindowPlacement::of(const QWidget *window)
{
    return window ? window->findChild<WindowPlacement *>(QStringLiteral("WindowPlacement"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void WindowPlacement::setDesignedPosition(QPoint topLeft)
{
    m_designed = topLeft;
    if (!m_movedByPlayer)
        moveTo(topLeft);
}

bool WindowPlacement::movedByPlayer() const
{
    if (m_movedByPlayer || !m_window)
        return m_movedByPlayer;
    const QPoint offset = m_window->pos() - m_placedAt;
    return std::abs(offset.x()) > kRoundingSlack || std::abs(offset.y()) > kRoundingSlack;
}

void WindowPlacement::place()
{
    // Once moved, the player's place is kept for good, also after a rescue.
    m_movedByPlayer = movedByPlayer();
    placeAgain();
}

void WindowPlacement::placeAgain()
{
    if (!m_window || !windowSystem::canPlaceWindows())
        return;
    // The window manager owns those; the next normal show is placed again.
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QMargins margins = expectedMargins(m_window);
    const QRect frame(m_movedByPlayer ? m_window->pos() : m_designed, m_window->size().grownBy(margins));
    const QPoint target = placement::place(frame, margins.top(), m_movedByPlayer, placement::currentScreens());
    if (target != m_window->pos())
        moveTo(target);
}

void WindowPlacement::moveTo(QPoint topLeft)
{
    m_placedAt = topLeft;
    if (m_window && m_window->pos() != topLeft)
        m_window->move(topLeft);
}

void WindowPlacement::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &WindowPlacement::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &WindowPlacement::screensChanged);
}

void WindowPlacement::screensChanged()
{
    if (!m_window || !m_window->isVisible() || m_replacePending)
        return;
    // Once the change has settled: one screen change brings several signals.
    m_replacePending = true;
    QTimer::singleShot(0, this, [this] {
        m_replacePending = false;
        if (m_window && m_window->isVisible())
            place();
    });
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        if (watched != m_window || event->spontaneous())
            break;
        if (framed(m_window)) {
            // Known once the window exists, where the platform draws frames
            // itself; the place before the show could only guess it.
            QTimer::singleShot(0, this, &WindowPlacement::placeAgain);
        } else {
            m_awaitingFrame = true;
            // A frame around a window that keeps its client position moves
            // nothing, so Qt sends no event for it; the first exposure follows.
            if (QWindow *handle = m_window->windowHandle())
                handle->installEventFilter(this);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
        if (m_awaitingFrame && m_window->isVisible() && framed(m_window)) {
            m_awaitingFrame = false;
            if (QWindow *handle = m_window->windowHandle())
                handle->removeEventFilter(this);
            // After the window's own handlers for the frame (the Help
            // window takes its outer size then, the About box its centre).
            // Just mapped, Qt may still hold a position from before the
            // window manager's own report: this is no move by the player.
            QTimer::singleShot(0, this, &WindowPlacement::placeAgain);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vornal::platform
