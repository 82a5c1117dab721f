#include "platform/windowing/WindowSystem.h"

#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowPlacement.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef VORNAL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vornal::platform::windowSystem {

namespace {

bool isX11OrNative()
{
    static const bool native = [] {
        const QString name = QGuiApplication::platformName();
        return name == QLatin1String("xcb") || name == QLatin1String("windows") || name == QLatin1String("cocoa");
    }();
    return native;
}

bool g_closing = false;
int g_runningDrags = 0;

#ifdef VORNAL_HAVE_XCB

// The X connection, or null on any other platform.
xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return it.rem > 0 ? it.data->root : XCB_NONE;
}

// Asked once each: a program has one connection to the X server.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    static std::map<std::string, xcb_atom_t> known;
    const auto found = known.find(name);
    if (found != known.end())
        return found->second;
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    if (result != XCB_NONE)
        known.emplace(name, result);
    return result;
}

// A 32-bit list property of a window: atoms or cardinals.
std::vector<uint32_t> listProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type)
{
    std::vector<uint32_t> values;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 1024);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    if (reply && reply->format == 32 && reply->type == type) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::optional<uint32_t> cardinal(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    const std::vector<uint32_t> values = listProperty(connection, window, property, XCB_ATOM_CARDINAL);
    if (values.empty())
        return std::nullopt;
    return values.front();
}

// Whether a window manager runs that says it handles these hints.
bool wmSupports(xcb_connection_t *connection, xcb_window_t root, std::initializer_list<const char *> hints)
{
    const std::vector<uint32_t> checks =
        listProperty(connection, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (checks.empty() || checks.front() == XCB_NONE)
        return false;
    const std::vector<uint32_t> supported =
        listProperty(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::all_of(hints.begin(), hints.end(), [&](const char *hint) {
        return std::find(supported.begin(), supported.end(), atom(connection, hint)) != supported.end();
    });
}

// A request to the window manager about a window it manages.
void sendToWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 5), message.data.data32);
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

// EWMH: the request comes from an ordinary application.
constexpr uint32_t kSourceApplication = 1;
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kStateAdd = 1;

#endif

// Puts the taskbar state back on before every show the program makes: a
// window manager drops a withdrawn window's states.
class TaskbarKeeper : public QObject {
public:
    explicit TaskbarKeeper(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        apply(window->isVisible());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A spontaneous show is a return from minimised: the window
        // manager has kept the state meanwhile. Otherwise Qt maps the
        // window right after this event.
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous())
            apply(false);
        return QObject::eventFilter(watched, event);
    }

private:
    void apply(bool mapped)
    {
#ifdef VORNAL_HAVE_XCB
        xcb_connection_t *connection = x11Connection();
        if (!connection || !m_window->internalWinId())
            return;
        const auto id = static_cast<xcb_window_t>(m_window->internalWinId());
        const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
        const xcb_atom_t taskbar = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
        const xcb_atom_t pager = atom(connection, "_NET_WM_STATE_SKIP_PAGER");
        if (mapped) {
            // Mapped already: only the window manager may change its states.
            sendToWindowManager(connection, rootOf(connection), id, state,
                                {kStateAdd, taskbar, pager, kSourceApplication});
        } else {
            // Qt adds its own states to these when it maps the window.
            std::vector<uint32_t> states = listProperty(connection, id, state, XCB_ATOM_ATOM);
            bool added = false;
            for (const xcb_atom_t skip : {taskbar, pager}) {
                if (std::find(states.begin(), states.end(), skip) == states.end()) {
                    states.push_back(skip);
                    added = true;
                }
            }
            if (added)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                                    static_cast<uint32_t>(states.size()), states.data());
        }
        xcb_flush(connection);
#else
        Q_UNUSED(mapped);
#endif
    }

    QWidget *m_window;
};

} // namespace

bool canBlendWindows()
{
    return isX11OrNative();
}
bool canPlaceWindows()
{
    // Only a Wayland compositor keeps window positions to itself.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
bool canRaiseWindows()
{
    return isX11OrNative();
}

void flush()
{
#ifdef VORNAL_HAVE_XCB
    if (xcb_connection_t *connection = x11Connection())
        xcb_flush(connection);
#endif
}

bool isEmbedded(unsigned long long windowId)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || windowId == 0)
        return false;
    const auto window = static_cast<xcb_window_t>(windowId);
    // The error of a window that is gone comes back here, not as a warning of Qt's.
    xcb_generic_error_t *error = nullptr;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), &error);
    std::free(error);
    if (!tree)
        return false;
    const bool embedded = tree->parent != XCB_NONE && tree->parent != tree->root;
    std::free(tree);
    return embedded;
#else
    Q_UNUSED(windowId);
    return false;
#endif
}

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
#endif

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
    // A window that maps now gets the focus with its map; one already
    // mapped asks for it, and may have to ask again.
    const bool mapped = window->isVisible();
    placeBeforeShowing(window);
    toCurrentDesktop(window);
    window->show();
    raise(window);
    if (mapped && canRaiseWindows() &&
        !window->findChild<QObject *>(QLatin1String(ActivationKeeper::kName), Qt::FindDirectChildrenOnly))
        new ActivationKeeper(window);
}

void bringBack(QWidget *window)
{
    if (!window)
        return;
    placeBeforeShowing(window);
    toCurrentDesktop(window);
    window->show();
}

void toCurrentDesktop(QWidget *window)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    // A window never shown maps where the player is anyway.
    if (!connection || !window || !window->internalWinId())
        return;
    const xcb_window_t root = rootOf(connection);
    if (!wmSupports(connection, root, {"_NET_WM_DESKTOP", "_NET_CURRENT_DESKTOP"}))
        return;
    const std::optional<uint32_t> current = cardinal(connection, root, atom(connection, "_NET_CURRENT_DESKTOP"));
    if (!current)
        return;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    const xcb_atom_t desktopAtom = atom(connection, "_NET_WM_DESKTOP");
    const std::optional<uint32_t> desktop = cardinal(connection, id, desktopAtom);
    if (desktop && (*desktop == *current || *desktop == kAllDesktops))
        return;
    if (window->isVisible()) {
        sendToWindowManager(connection, root, id, desktopAtom, {*current, kSourceApplication});
    } else {
        // Withdrawn: the window manager reads it when the window maps again.
        const uint32_t value = *current;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktopAtom, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

void keepOutOfTaskbar(QWidget *window)
{
    if (window)
        new TaskbarKeeper(window);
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

void renewOpacity(QWidget *window)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window || !window->isVisible() || !window->internalWinId())
        return;
    const qreal level = window->windowOpacity();
    // Opaque: Qt leaves the property off, and so do we.
    if (level >= 1.0)
        return;
    // As Qt writes it: the fraction of 0xFFFFFFFF.
    const auto value = static_cast<uint32_t>(qRound64(qBound(qreal(0), level, qreal(1)) * 0xFFFFFFFF));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->internalWinId()),
                        atom(connection, "_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, 1, &value);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

void setClosing(bool closing)
{
    g_closing = closing;
    // Only while one runs: platforms without drags complain about a cancel.
    if (closing && g_runningDrags > 0)
        QDrag::cancel();
}

bool isClosing()
{
    return g_closing;
}

std::optional<QPoint> deviceFramePosition(const QWidget *window)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window || !window->isVisible() || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const xcb_window_t root = rootOf(connection);
    if (!wmSupports(connection, root, {"_NET_MOVERESIZE_WINDOW", "_NET_FRAME_EXTENTS"}))
        return std::nullopt;
    const auto client = static_cast<xcb_window_t>(window->winId());
    const std::vector<uint32_t> extents =
        listProperty(connection, client, atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    if (extents.size() != 4)
        return std::nullopt;
    xcb_translate_coordinates_reply_t *reply =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, client, root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint frame(reply->dst_x - static_cast<int>(extents[0]), reply->dst_y - static_cast<int>(extents[2]));
    std::free(reply);
    return frame;
#else
    Q_UNUSED(window);
    return std::nullopt;
#endif
}

void moveFrameInDevicePixels(QWidget *window, QPoint topLeft)
{
#ifdef VORNAL_HAVE_XCB
    xcb_connection_t *connection = x11Connection();
    if (!connection || !window)
        return;
    // North-west gravity: the frame's corner goes there; x and y given;
    // from an application.
    constexpr uint32_t kNorthWest = 1;
    constexpr uint32_t kXAndY = (1U << 8) | (1U << 9);
    constexpr uint32_t kFromApplication = 1U << 12;
    sendToWindowManager(connection, rootOf(connection), static_cast<xcb_window_t>(window->winId()),
                        atom(connection, "_NET_MOVERESIZE_WINDOW"),
                        {kNorthWest | kXAndY | kFromApplication, static_cast<uint32_t>(topLeft.x()),
                         static_cast<uint32_t>(topLeft.y()), 0, 0});
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(topLeft);
#endif
}

RunningDrag::RunningDrag()
{
    ++g_runningDrags;
}
RunningDrag::~RunningDrag()
{
    --g_runningDrags;
}

} // namespace vornal::platform::windowSystem
