// Where a window goes: the designed place, the player's moves, the screens there are.
#include "platform/windowing/WindowPlacement.h"

#include "platform/windowing/FrameWatch.h"
#include "platform/windowing/WindowSystem.h"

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
#include <optional>

namespace vornal::platform {

namespace placement {

namespace {

// Where no window manager draws a title bar, a strip this high along the
// frame's top stands for it.
constexpr int kNominalTitleBar = 20;
// How much of a title bar, across, a player can still take hold of.
constexpr int kGrip = 40;

// Wider than the area: the far end, where the close button is, on it.
int fitAxis(int position, int length, int areaStart, int areaLength, bool farEnd)
{
    if (length >= areaLength)
        return farEnd ? areaStart + areaLength - length : areaStart;
    return std::clamp(position, areaStart, areaStart + areaLength - length);
}

qint64 areaOf(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

bool insideAll(const QList<QRect> &frames, QPoint shift, const QRect &area)
{
    return std::all_of(frames.begin(), frames.end(),
                       [&](const QRect &frame) { return area.contains(frame.translated(shift)); });
}

bool coverAny(const QList<QRect> &frames, QPoint shift, const QRect &clear)
{
    return std::any_of(frames.begin(), frames.end(),
                       [&](const QRect &frame) { return frame.translated(shift).intersects(clear); });
}

} // namespace

QRect usableArea(const QScreen *screen)
{
    // At a fractional scale Qt rounds every logical length to device pixels,
    // and a frame that ends on the area's last logical pixel can end one
    // device pixel past the screen: such areas lose their last logical pixel.
    QRect area = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    if (!qFuzzyCompare(ratio, std::round(ratio)))
        area.adjust(0, 0, -1, -1);
    return area;
}

QPoint fitInto(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame.topLeft();
    return {fitAxis(frame.left(), frame.width(), area.left(), area.width(), true),
            fitAxis(frame.top(), frame.height(), area.top(), area.height(), false)};
}

QRect closeButton(const QRect &frame, int titleBarHeight)
{
    const int side = std::min(titleBarHeight > 0 ? titleBarHeight : kNominalTitleBar, frame.width());
    return {frame.left() + frame.width() - side, frame.top(), side, side};
}

bool grabbable(const QRect &frame, int titleBarHeight, const QList<QRect> &areas)
{
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), titleBarHeight > 0 ? titleBarHeight : kNominalTitleBar));
    return std::any_of(areas.begin(), areas.end(), [&](const QRect &area) {
        const QRect held = area.intersected(titleBar);
        return held.height() == titleBar.height() && held.width() >= std::min(kGrip, titleBar.width());
    });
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
        if (grabbable(frame, titleBarHeight, screens.areas))
            return frame.topLeft();
        return fitInto(frame, screens.underPointer);
    }
    return fitInto(frame, areaHolding(frame, screens));
}

namespace {

// The pair kept together as far as the area allows.
Cascade together(const QRect &first, const QRect &second, int band, int titleBar, const QRect &area)
{
    const QRect both = first.united(second);
    Cascade placed{first.topLeft(), second.topLeft()};
    // Across: together where the pair fits. Where one of them is wider than
    // the area, each its right end on the area's, so that both close buttons
    // stay on the screen and neither hides more than it must. Otherwise each
    // on its own, as much of the offset kept as the area allows.
    if (std::max(first.width(), second.width()) >= area.width()) {
        placed.first.setX(fitAxis(first.left(), first.width(), area.left(), area.width(), true));
        placed.second.setX(fitAxis(second.left(), second.width(), area.left(), area.width(), true));
    } else if (both.width() <= area.width()) {
        const int shift = fitAxis(both.left(), both.width(), area.left(), area.width(), true) - both.left();
        placed.first.rx() += shift;
        placed.second.rx() += shift;
    } else {
        // From the area's left edge, each then pushed inside: as much of the
        // offset as the area allows.
        const int shift = area.left() - both.left();
        placed.first.setX(fitAxis(first.left() + shift, first.width(), area.left(), area.width(), true));
        placed.second.setX(fitAxis(second.left() + shift, second.width(), area.left(), area.width(), true));
    }
    // Down: together where the pair fits.
    if (both.height() <= area.height()) {
        const int shift = fitAxis(both.top(), both.height(), area.top(), area.height(), false) - both.top();
        placed.first.ry() += shift;
        placed.second.ry() += shift;
        return placed;
    }
    // Too tall for the designed offset: the second, in front, as low as it
    // fits, and the first above it with its band (title bar and first row)
    // in sight where the two fit one above the other. Where they do not, the
    // second covers the first's lower rows, never its title bar.
    const int lowest = area.top() + area.height() - second.height();
    placed.first.setY(fitAxis(first.top(), first.height(), area.top(), area.height(), false));
    placed.second.setY(std::max(lowest, area.top()));
    if (placed.second.y() < placed.first.y() + band)
        placed.first.setY(std::max(area.top(), placed.second.y() - band));
    if (placed.second.y() < placed.first.y() + titleBar)
        placed.second.setY(placed.first.y() + titleBar);
    return placed;
}

} // namespace

Cascade placeCascade(const QRect &first, const QRect &second, int band, const QRect &area, const QRect &clear,
                     int titleBar)
{
    if (area.isEmpty())
        return {first.topLeft(), second.topLeft()};
    const auto frames = [&](const Cascade &placed) {
        return QList<QRect>{QRect(placed.first, first.size()), QRect(placed.second, second.size())};
    };
    const auto uncovered = [&](const Cascade &placed) -> std::optional<Cascade> {
        const QPoint shift = uncover(frames(placed), clear, area);
        if (coverAny(frames(placed), shift, clear))
            return std::nullopt;
        return Cascade{placed.first + shift, placed.second + shift};
    };
    const Cascade placed = together(first, second, band, titleBar, area);
    if (clear.isEmpty())
        return placed;
    if (const auto clearOfIt = uncovered(placed))
        return *clearOfIt;
    // No room for the pair around it: the first on its own, the second as far
    // on from it as fits, if that leaves it in sight and the first's title
    // bar and first row uncovered.
    const QPoint offset = second.topLeft() - first.topLeft();
    const QPoint firstAlone = fitInto(first, area);
    const QPoint firstClear = firstAlone + uncover({QRect(firstAlone, first.size())}, clear, area);
    const Cascade apart{firstClear, fitInto(QRect(firstClear + offset, second.size()), area)};
    const bool firstReadable =
        !QRect(apart.second, second.size()).intersects(QRect(apart.first, QSize(first.width(), band)));
    if (firstReadable && !coverAny(frames(apart), {}, clear))
        return apart;
    return placed;
}

QPoint uncover(const QList<QRect> &frames, const QRect &clear, const QRect &area)
{
    if (clear.isEmpty() || area.isEmpty() || !coverAny(frames, {}, clear) || !insideAll(frames, {}, area))
        return {};
    QList<QPoint> shifts;
    for (const QRect &frame : frames) {
        shifts.append({0, clear.bottom() + 1 - frame.top()});
        shifts.append({0, clear.top() - 1 - frame.bottom()});
        shifts.append({clear.right() + 1 - frame.left(), 0});
        shifts.append({clear.left() - 1 - frame.right(), 0});
    }
    QPoint best;
    int bestLength = -1;
    for (const QPoint &shift : shifts) {
        if (!insideAll(frames, shift, area) || coverAny(frames, shift, clear))
            continue;
        if (bestLength < 0 || shift.manhattanLength() < bestLength) {
            best = shift;
            bestLength = shift.manhattanLength();
        }
    }
    return best;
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
    // Deferred: whatever else waits for the frame (a window that sizes or
    // centres itself by it) goes first. Just mapped, Qt may still hold a
    // position from before the window manager's own report: this is no move
    // by the player.
    auto *watch = new FrameWatch(
        window, [this] { QTimer::singleShot(0, this, &WindowPlacement::placeAgain); }, FrameWatch::Times::EveryShow);
    watch->setParent(this);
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
    const QSize frameSize = m_window->size().grownBy(margins);
    const placement::Screens screens = placement::currentScreens();
    const QPoint target = m_movedByPlayer
        ? placement::place(QRect(m_window->pos(), frameSize), margins.top(), true, screens)
        : programPlace(frameSize, screens);
    if (target != m_window->pos())
        moveTo(target);
}

QRect WindowPlacement::designedFrame() const
{
    return {m_designed, m_window ? m_window->size().grownBy(expectedMargins(m_window)) : QSize()};
}

QPoint WindowPlacement::programPlace(const QSize &frameSize, const placement::Screens &screens) const
{
    const QRect frame(m_designed, frameSize);
    const WindowPlacement *first = m_cascadeFirst ? m_cascadeFirst.data() : this;
    const WindowPlacement *second = m_cascadeFirst ? this : m_cascadeSecond.data();
    // Both of a cascade keep the same part clear, so they move alike.
    const QWidget *keepClear = first->m_keepClear ? first->m_keepClear.data() : m_keepClear.data();
    const QRect clear = keepClear && keepClear->window()->isVisible()
        ? QRect(keepClear->mapToGlobal(QPoint(0, 0)), keepClear->size())
        : QRect();
    if (second && first->m_window && second->m_window) {
        const QRect firstFrame = first == this ? frame : first->designedFrame();
        const QRect secondFrame = second == this ? frame : second->designedFrame();
        const int titleBar = expectedMargins(first->m_window).top();
        const int band = titleBar + second->m_cascadeBand;
        const QRect area = placement::areaHolding(firstFrame.united(secondFrame), screens);
        const placement::Cascade placed = placement::placeCascade(firstFrame, secondFrame, band, area, clear, titleBar);
        return first == this ? placed.first : placed.second;
    }
    const QRect area = placement::areaHolding(frame, screens);
    const QPoint target = placement::fitInto(frame, area);
    return target + placement::uncover({QRect(target, frameSize)}, clear, area);
}

void WindowPlacement::cascadeFrom(WindowPlacement *first, int band)
{
    if (!first || first == this)
        return;
    m_cascadeFirst = first;
    m_cascadeBand = band;
    first->m_cascadeSecond = this;
}

void WindowPlacement::keepClearOf(QWidget *widget)
{
    m_keepClear = widget;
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

} // namespace vornal::platform
