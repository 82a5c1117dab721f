#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

namespace vornal::platform::startup {

// Keeps the start's scale rule while the program runs. Qt follows the
// XSETTINGS manager's Xft/DPI as it changes; a new value the windows cannot
// be drawn at (a scale outside 0.5 to 8 with the other sources) is kept
// from Qt, with one line on stderr, and the windows stay as they are. Where
// QT_FONT_DPI is set, Qt follows no change, and this does nothing.
class DesktopDpiWatch : public QAbstractNativeEventFilter {
public:
    // Installs itself on the application, which must exist; on X11 only.
    DesktopDpiWatch();
    ~DesktopDpiWatch() override;
    DesktopDpiWatch(const DesktopDpiWatch &) = delete;
    DesktopDpiWatch &operator=(const DesktopDpiWatch &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    bool m_installed = false;
    // The settings' atom, asked for at the start and read at the first
    // property change, by when its answer is long there.
    unsigned m_settingsAtomCookie = 0;
    std::uint32_t m_settingsAtom = 0;
};

} // namespace vornal::platform::startup
