// Virtual desktops and taskbar hints given to the window manager.
#include "platform/windowing/DesktopHints.h"

#include "platform/windowing/X11Connection.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace vornal::platform::windowSystem {

namespace {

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

} // namespace vornal::platform::windowSystem
