#pragma once

#include <QFont>

#include <thread>

// The game was laid out for Windows fonts that Linux does not have. Each
// stand-in keeps the designed pixel height and uses an installed sans font
// with Cyrillic whose widths are close enough that every text fits its box.
namespace vornal::platform::fonts {

// "MS Sans Serif" at the given character height in pixels.
QFont msSansSerif(int pixelHeight);
// "@Arial Unicode MS" at the given character height in pixels.
QFont arialUnicode(int pixelHeight);
// "Segoe UI" at the given size in points (at 96 dpi).
QFont segoeUi(int pointSize);

// Reads the system's font configuration on a thread of its own. Reading it
// takes longer than anything else before the first window can be drawn, and
// it does not need the display, so it can run while Qt connects to it.
// Start it before the application object; wait() before the first widget.
class ConfigurationPreload {
public:
    ConfigurationPreload();
    ~ConfigurationPreload();
    ConfigurationPreload(const ConfigurationPreload &) = delete;
    ConfigurationPreload &operator=(const ConfigurationPreload &) = delete;

    // Returns once the configuration is loaded; at once after the first call.
    void wait();

private:
    std::thread m_thread;
};

} // namespace vornal::platform::fonts
