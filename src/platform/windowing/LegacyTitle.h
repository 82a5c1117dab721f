// The legacy title (WM_NAME) of the windows, readable in every locale.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vornal::platform::windowSystem {

// The title as COMPOUND_TEXT: ASCII, with Latin-1 and ISO 8859-5 (Cyrillic)
// for the right half, each switched to where needed; nullopt when it holds a
// character none of them has.
std::optional<QByteArray> compoundText(const QString &title);

// Qt writes WM_NAME through Xlib in the locale's encoding; under a locale
// that is not UTF-8 (LANG=C) Qt switches to C.UTF-8, which Xlib does not
// know, so Xlib takes Qt's UTF-8 bytes for Latin-1 and types them STRING:
// older tools show the Russian titles as mojibake.
// There, from now on, every window's WM_NAME is written again after Qt has
// written it: as compoundText(), or removed when that has none (tools then
// read _NET_WM_NAME). Under a UTF-8 locale, and off X11, nothing happens.
// Call once, after the application object is made.
void keepLegacyTitlesReadable();

} // namespace vornal::platform::windowSystem
