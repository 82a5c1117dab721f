// Virtual desktops and taskbar hints given to the window manager.
#include "platform/windowing/DesktopHints.h"

#include "platform/windowing/X11Connection.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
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

// The Motif window manager hints, as window managers read them.
constexpr uint32_t kMotifFunctions = 1U << 0;
constexpr uint32_t kMotifDecorations = 1U << 1;
constexpr uint32_t kFuncResize = 1U << 1;
constexpr uint32_t kFuncMove = 1U << 2;
constexpr uint32_t kFuncMinimize = 1U << 3;
constexpr uint32_t kFuncMaximize = 1U << 4;
constexpr uint32_t kFuncClose = 1U << 5;
constexpr uint32_t kDecorBorder = 1U << 1;
constexpr uint32_t kDecorResizeHandles = 1U << 2;
constexpr uint32_t kDecorTitle = 1U << 3;
constexpr uint32_t kDecorMenu = 1U << 4;
constexpr uint32_t kDecorMinimize = 1U << 5;
constexpr uint32_t kDecorMaximize = 1U << 6;

#ifdef VORNAL_HAVE_XCB
// Takes the window out of the program's window group (WM_HINTS): openbox,
// xfwm4 and metacity keep a utility window that is no window's transient
// above every window of its group, so the main window could never come to
// its front. Qt reads the hints back before it changes them, so this stays.
void leaveWindowGroup(xcb_connection_t *connection, xcb_window_t id)
{
    constexpr uint32_t kWindowGroupHint = 1U << 6;
    std::vector<uint32_t> hints = listProperty(connection, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
    if (hints.empty() || !(hints[0] & kWindowGroupHint))
        return;
    hints[0] &= ~kWindowGroupHint;
    if (hints.size() > 8)
        hints[8] = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                        static_cast<uint32_t>(hints.size()), hints.data());
}

// Whether the running window manager is metacity (or mutter, its
// successor). It maps a utility window that does not take the focus under
// the ordinary windows of the program, so the windows that come back from
// the tray would lose their stacking order; and for a window of fixed size
// the Motif hints alone already give it a close button only.
bool stacksUtilityWindowsApart(xcb_connection_t *connection)
{
    const xcb_window_t root = rootOf(connection);
    const std::vector<uint32_t> check =
        listProperty(connection, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.empty())
        return false;
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, check.front(), atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING"), 0, 64);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::string name;
    if (reply && reply->format == 8)
        name.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return name == "Metacity" || name == "Mutter" || name == "GNOME Shell";
}
#endif

// Writes the window type and the Motif hints before every show the program
// makes, while the window is unmapped: a window manager reads them when it
// takes the window on, and a closed window comes back as a new X window
// with Qt's own.
class CaptionKeeper : public QObject {
public:
    CaptionKeeper(QWidget *window, CaptionButtons buttons)
        : QObject(window)
        , m_window(window)
        , m_buttons(buttons)
    {
        window->installEventFilter(this);
        if (!window->isVisible())
            apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !event->spontaneous())
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
#ifdef VORNAL_HAVE_XCB
        xcb_connection_t *connection = x11Connection();
        if (!connection || !m_window->internalWinId())
            return;
        const auto id = static_cast<xcb_window_t>(m_window->internalWinId());
        // Before the main window's first map: one round trip, not one an atom.
        knowAtoms(
            connection,
            {"_MOTIF_WM_HINTS", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_UTILITY"});
        uint32_t functions = kFuncMove | kFuncClose;
        uint32_t decorations = kDecorBorder | kDecorTitle | kDecorMenu;
        switch (m_buttons) {
        case CaptionButtons::MinimiseAndClose:
            functions |= kFuncMinimize;
            decorations |= kDecorMinimize;
            break;
        case CaptionButtons::CloseOnly:
            break;
        case CaptionButtons::All:
            functions |= kFuncResize | kFuncMinimize | kFuncMaximize;
            decorations |= kDecorResizeHandles | kDecorMinimize | kDecorMaximize;
            break;
        }
        const uint32_t motif[5] = {kMotifFunctions | kMotifDecorations, functions, decorations, 0, 0};
        const xcb_atom_t motifAtom = atom(connection, "_MOTIF_WM_HINTS");
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, motifAtom, motifAtom, 32, 5, motif);
        // A window manager that knows no utility window takes the next type.
        std::vector<uint32_t> types;
        if (m_buttons == CaptionButtons::CloseOnly && !stacksUtilityWindowsApart(connection))
            types.push_back(atom(connection, "_NET_WM_WINDOW_TYPE_UTILITY"));
        types.push_back(atom(connection, "_NET_WM_WINDOW_TYPE_NORMAL"));
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_WM_WINDOW_TYPE"),
                            XCB_ATOM_ATOM, 32, static_cast<uint32_t>(types.size()), types.data());
        if (m_buttons == CaptionButtons::CloseOnly)
            leaveWindowGroup(connection, id);
        xcb_flush(connection);
#endif
    }

    QWidget *m_window;
    CaptionButtons m_buttons;
};

} // namespace

void setCaptionButtons(QWidget *window, CaptionButtons buttons)
{
    if (window)
        new CaptionKeeper(window, buttons);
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

} // namespace vornal::platform::windowSystem
