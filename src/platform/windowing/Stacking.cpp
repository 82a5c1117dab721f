// Stacking and activation: raise, present, bring back, the stacking order.
#include "platform/windowing/Stacking.h"

#include "platform/windowing/DesktopHints.h"
#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowPlacement.h"
#include "platform/windowing/WindowSystem.h"
#include "platform/windowing/X11Connection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace vornal::platform::windowSystem {

namespace {

class FocusConnectionJanitor : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::PlatformSurface && watched->isWindowType() &&
            static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            // The same connection Qt makes; without one this does nothing.
            QObject::disconnect(watched, SIGNAL(focusObjectChanged(QObject *)), qApp,
                                SLOT(_q_updateFocusObject(QObject *)));
        }
        return false;
    }
};

} // namespace

void dropFocusConnectionsOfClosedWindows()
{
    static QPointer<FocusConnectionJanitor> janitor;
    if (janitor || !qApp)
        return;
    janitor = new FocusConnectionJanitor(qApp);
    qApp->installEventFilter(janitor);
}

void keepReachable(QWidget *window)
{
    if (!window || !canPlaceWindows())
        return;
    const QRect frame = window->frameGeometry();
    const int titleBar = window->geometry().top() - frame.top();
    const QPoint target = placement::place(frame, titleBar, true, placement::currentScreens());
    if (target != frame.topLeft())
        window->move(target);
}

namespace {

#ifdef VORNAL_HAVE_XCB
// The window the window manager says is active, if it is one of ours.
QWidget *activeWindowOfOurs()
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return nullptr;
    const std::vector<uint32_t> active =
        listProperty(connection, rootOf(connection), atom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW);
    if (active.empty() || active.front() == XCB_NONE)
        return nullptr;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->internalWinId() == active.front())
            return window;
    return nullptr;
}

// Whether the window manager has iconified the window, as the X server
// says now (ICCCM WM_STATE): Qt hears of it only once it reads its events.
bool iconifiedOnServer(const QWidget *window)
{
    constexpr uint32_t kIconicState = 3;
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window->internalWinId())
        return false;
    const xcb_atom_t wmState = atom(connection, "WM_STATE");
    const std::vector<uint32_t> state =
        listProperty(connection, static_cast<xcb_window_t>(window->internalWinId()), wmState, wmState);
    return !state.empty() && state.front() == kIconicState;
}
#endif

// A window that asks for the front (see present()) asks once it is on the
// screen, not before. Qt keeps a request made before the map until it reads
// the map back; on a loaded machine the player may have minimised the
// window by then, and the window manager would answer the late request by
// restoring it. So the request waits for the window to be exposed and is
// dropped if the window is minimised by then.
class ActivationOnMap : public QObject {
public:
    static constexpr const char *kName = "ActivationOnMap";

    static void request(QWidget *window)
    {
        QWindow *handle = window->windowHandle();
        if (!handle || handle->isExposed()) {
            activate(window);
            return;
        }
        if (!window->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
            new ActivationOnMap(window, handle);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_handle && m_handle->isExposed()) {
            m_handle->removeEventFilter(this);
            deleteLater();
            if (m_window && m_window->isVisible())
                activate(m_window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ActivationOnMap(QWidget *window, QWindow *handle)
        : QObject(window)
        , m_window(window)
        , m_handle(handle)
    {
        setObjectName(QLatin1String(kName));
        handle->installEventFilter(this);
    }

    static void activate(QWidget *window)
    {
        if (window->isMinimized())
            return;
#ifdef VORNAL_HAVE_XCB
        if (iconifiedOnServer(window))
            return;
#endif
        raise(window);
    }

    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
};

// A window that maps anew while no window of ours is active (the main
// window's first show, or its return from the tray) gets the focus from the
// window manager with its map, by the window manager's rules, and asks for
// nothing after it. A request once it is on the screen would reach the
// window manager after a minimise the player made as it appeared, if the
// window manager had yet to carry that out when the program looked, and the
// window manager would answer it by restoring the window. Marked from the
// show until the window is exposed, so that a present() right after
// bringBack() knows the map is its own. A window shown from one of ours
// still asks: the window that has the focus may keep it.
class MapUnderWay : public QObject {
public:
    static constexpr const char *kName = "MapUnderWay";

    static void mark(QWidget *window)
    {
        QWindow *handle = window->windowHandle();
        if (handle && !handle->isExposed() && !of(window))
            new MapUnderWay(window, handle);
    }

    static bool of(const QWidget *window)
    {
        return window->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly) != nullptr;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_handle && m_handle->isExposed()) {
            m_handle->removeEventFilter(this);
            setObjectName(QString());
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MapUnderWay(QWidget *window, QWindow *handle)
        : QObject(window)
        , m_handle(handle)
    {
        setObjectName(QLatin1String(kName));
        handle->installEventFilter(this);
    }

    QPointer<QWindow> m_handle;
};

// A show command run from a menu can lose the front to the menu's own
// window: the menu gives up the keyboard focus just before the window
// manager acts on the request, and some (openbox) then refuse the request
// as out of date and put the focus back where it was, within a few
// milliseconds. So a moment later a window of ours that took the front
// meanwhile gives it back, once, unless the player has pressed a key or a
// button since. Any later change of the front is the player's.
class ActivationKeeper : public QObject {
public:
    static constexpr const char *kName = "ActivationKeeper";

    explicit ActivationKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(QLatin1String(kName));
        qApp->installEventFilter(this);
        QTimer::singleShot(kSettleMs, this, &ActivationKeeper::settled);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            qApp->removeEventFilter(this);
            deleteLater();
            break;
        case QEvent::WindowActivate:
            // Some (xfwm4) give the focus but leave the window where it was
            // stacked: once it has the focus, it may come to the front.
            if (watched == m_window)
                m_window->raise();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kSettleMs = 60;

    void settled()
    {
        qApp->removeEventFilter(this);
#ifdef VORNAL_HAVE_XCB
        QWidget *active = activeWindowOfOurs();
        if (m_window && m_window->isVisible() && !m_window->isMinimized() && active && active != m_window) {
            m_window->raise();
            m_window->activateWindow();
        } else if (m_window && active == m_window) {
            m_window->raise();
        }
#endif
        deleteLater();
    }

    QPointer<QWidget> m_window;
};

} // namespace

void raise(QWidget *window)
{
    if (!window || !canRaiseWindows())
        return;
    window->raise();
    window->activateWindow();
}

namespace {

// Qt's X11 layer lets a window go as the focus window only a moment after
// it loses the focus, in case it gets it back; a window hidden meanwhile is
// no longer the active one to the widgets, yet stays the focus window. Shown
// again and given the focus in that moment, its focus comes as no change and
// the widgets never hear of it: no active window and no focus widget.
// Said here instead. Should the focus go elsewhere, the late release still
// clears it.
void keepActivationInStep(QWidget *window)
{
    if (!window->windowHandle() || QGuiApplication::focusWindow() != window->windowHandle() ||
        QApplication::activeWindow() == window || QApplication::activePopupWidget())
        return;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

void placeBeforeShowing(QWidget *window)
{
    if (WindowPlacement *placement = WindowPlacement::of(window))
        placement->place();
    else
        keepReachable(window);
}

} // namespace

void present(QWidget *window)
{
    if (!window)
        return;
    // The compositor may hide a window without a word, and stacks them itself.
    if (wayland::isActive()) {
        wayland::remapAndActivate(window);
        return;
    }
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // A window that maps now while none of ours is active gets the focus
    // with its map (MapUnderWay); any other asks for it, and one already
    // mapped may have to ask again.
    const bool mapped = window->isVisible();
    const bool focusLeftToWindowManager = (!mapped || MapUnderWay::of(window)) && !QApplication::activeWindow();
    placeBeforeShowing(window);
    toCurrentDesktop(window);
    window->show();
    if (focusLeftToWindowManager)
        MapUnderWay::mark(window);
    else
        ActivationOnMap::request(window);
    keepActivationInStep(window);
    if (mapped && canRaiseWindows() &&
        !window->findChild<QObject *>(QLatin1String(ActivationKeeper::kName), Qt::FindDirectChildrenOnly))
        new ActivationKeeper(window);
}

void bringBack(QWidget *window)
{
    if (!window)
        return;
    const bool mapsAnew = !window->isVisible();
    placeBeforeShowing(window);
    toCurrentDesktop(window);
    window->show();
    if (mapsAnew)
        MapUnderWay::mark(window);
}

#ifdef VORNAL_HAVE_XCB
namespace {

// The window's ancestor right below the root: the window manager's frame,
// or the window itself where nothing reparents it. None if it is gone.
xcb_window_t topLevelOf(xcb_connection_t *connection, xcb_window_t window)
{
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t *reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!reply)
            return XCB_NONE;
        const xcb_window_t parent = reply->parent;
        const xcb_window_t root = reply->root;
        std::free(reply);
        if (parent == root || parent == XCB_NONE)
            return window;
        window = parent;
    }
    return window;
}

} // namespace
#endif

QList<QWidget *> stackingOrder(const QList<QWidget *> &windows)
{
    QList<QWidget *> shown;
    for (QWidget *window : windows)
        if (window && window->isVisible())
            shown.append(window);
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return shown;
    xcb_query_tree_reply_t *reply =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, rootOf(connection)), nullptr);
    if (!reply)
        return shown;
    const xcb_window_t *children = xcb_query_tree_children(reply);
    const std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(reply));
    std::free(reply);
    std::map<const QWidget *, std::ptrdiff_t> place;
    for (const QWidget *window : std::as_const(shown)) {
        const xcb_window_t top = topLevelOf(connection, static_cast<xcb_window_t>(window->internalWinId()));
        place[window] = std::find(order.begin(), order.end(), top) - order.begin();
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [&](const QWidget *a, const QWidget *b) { return place[a] < place[b]; });
#endif
    return shown;
}

#ifdef VORNAL_HAVE_XCB
namespace {

// ICCCM: a window manager sets WM_STATE on each window it manages and, once
// it lets go of one, removes it or sets it to Withdrawn (0).
bool isManaged(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_atom_t wmState = atom(connection, "WM_STATE");
    const std::vector<uint32_t> state = listProperty(connection, window, wmState, wmState);
    return !state.empty() && state.front() != 0;
}

} // namespace
#endif

void withdraw(QWidget *window)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window || !window->isVisible() || !window->internalWinId())
        return;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (!isManaged(connection, id))
        return;
    window->hide();
    flush();
    const QDeadlineTimer deadline(1000);
    // Wakes the wait now and then: nothing may come from a manager that
    // never withdraws.
    QTimer wake;
    wake.start(5);
    while (!deadline.hasExpired() && isManaged(connection, id))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
#else
    Q_UNUSED(window);
#endif
}

} // namespace vornal::platform::windowSystem
