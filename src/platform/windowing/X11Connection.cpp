// The X connection and the EWMH requests the windowing files share.
#include "platform/windowing/X11Connection.h"

#ifdef VORNAL_HAVE_XCB

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vornal::platform::windowSystem {

// Hands out Qt's own X connection and, over it, answers questions about windows and the window
// manager. Names become atoms through one map for the whole program, which knowAtoms() fills and
// atom() reads. Property reads all pass through listProperty(), on which cardinal() and
// wmSupports() build, while sendToWindowManager() sends a request and waits for no answer. A
// failed lookup shows as null, XCB_NONE, an empty list, nullopt or false, so callers test the
// result.
xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    // rem counts the screens left, so at 0 there is no data to read. With several screens the
    // first one's root is taken.
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return it.rem > 0 ? it.data->root : XCB_NONE;
}

namespace {

std::map<std::string, xcb_atom_t> &knownAtoms()
{
    static std::map<std::string, xcb_atom_t> known;
    return known;
}

} // namespace

void knowAtoms(xcb_connection_t *connection, std::initializer_list<const char *> names)
{
    std::map<std::string, xcb_atom_t> &known = knownAtoms();
    std::vector<std::pair<const char *, xcb_intern_atom_cookie_t>> asked;
    for (const char *name : names)
        if (!known.contains(name))
            asked.emplace_back(name, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
    // Replies are read in a second loop, once every request is out: five new names cost one wait
    // instead of five.
    for (const auto &[name, cookie] : asked) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        // A failed request is not stored, so the next call asks for that name again.
        if (reply && reply->atom != XCB_NONE)
            known.emplace(name, reply->atom);
        std::free(reply);
    }
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    knowAtoms(connection, {name});
    const auto found = knownAtoms().find(name);
    return found != knownAtoms().end() ? found->second : XCB_NONE;
}

std::vector<uint32_t> listProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type)
{
    std::vector<uint32_t> values;
    // The length counts 32-bit units: at most 1024 values, or 4096 bytes, are read.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 1024);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    // A property that is missing or of another type comes back with a different type in the reply,
    // and gives an empty list.
    if (reply && reply->format == 32 && reply->type == type) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes make 3 values.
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

bool wmSupports(xcb_connection_t *connection, xcb_window_t root, std::initializer_list<const char *> hints)
{
    const std::vector<uint32_t> checks =
        listProperty(connection, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (checks.empty() || checks.front() == XCB_NONE)
        return false;
    const std::vector<uint32_t> supported =
        listProperty(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // atom() asks for one name at a time, so a knowAtoms() call with the same hints beforehand
    // saves a wait for each new one.
    return std::all_of(hints.begin(), hints.end(), [&](const char *hint) {
        return std::find(supported.begin(), supported.end(), atom(connection, hint)) != supported.end();
    });
}

void sendToWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    // The message holds five values. Those not given stay 0 from the initialiser, and a sixth
    // would be dropped.
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 5), message.data.data32);
    // Sent to the root with these masks, as EWMH asks, so that the window manager receives it.
    // Nothing here flushes the connection.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
}

} // namespace vornal::platform::windowSystem

#endif
