// The X connection and the few EWMH requests the windowing files share.
// Only inside platform/windowing, and only where VORNAL_HAVE_XCB is defined.
#pragma once

#ifdef VORNAL_HAVE_XCB

#include <xcb/xcb.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace vornal::platform::windowSystem {

// The X connection, or null on any other platform.
xcb_connection_t *x11Connection();
xcb_window_t rootOf(xcb_connection_t *connection);
// Asked once each: a program has one connection to the X server.
xcb_atom_t atom(xcb_connection_t *connection, const char *name);
// Interns those atom() does not know yet, all in one round trip.
void knowAtoms(xcb_connection_t *connection, std::initializer_list<const char *> names);
// A 32-bit list property of a window: atoms or cardinals.
std::vector<uint32_t> listProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                                   xcb_atom_t type);
std::optional<uint32_t> cardinal(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property);
// Whether a window manager runs that says it handles these hints.
bool wmSupports(xcb_connection_t *connection, xcb_window_t root, std::initializer_list<const char *> hints);
// A request to the window manager about a window it manages.
void sendToWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                         std::initializer_list<uint32_t> data);

// EWMH: the request comes from an ordinary application.
constexpr uint32_t kSourceApplication = 1;
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kStateAdd = 1;

} // namespace vornal::platform::windowSystem

#endif
