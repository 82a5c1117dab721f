// The stand-ins for the Windows fonts the game was laid out for, at the designed pixel heights.
#include "platform/skin/Fonts.h"

#include <QStringList>

#include <system_error>

#ifdef VORNAL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace vornal::platform::fonts {

namespace {

QFont make(const QStringList &families, int pixelHeight)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelHeight);
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

} // namespace

QFont msSansSerif(int pixelHeight)
{
    return make({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, pixelHeight);
}

QFont arialUnicode(int pixelHeight)
{
    return make({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}, pixelHeight);
}

QFont segoeUi(int pointSize)
{
    // Sizes in points at 96 dpi, kept in pixels so the hint has the same size everywhere.
    return make({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}, (pointSize * 96 + 36) / 72);
}

ConfigurationPreload::ConfigurationPreload()
{
#ifdef VORNAL_HAVE_FONTCONFIG
    // Qt's font database asks for the same global configuration later and
    // finds it loaded; fontconfig guards its own initialisation.
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to spare: Qt loads it when it first needs it.
    }
#endif
}

ConfigurationPreload::~ConfigurationPreload()
{
    wait();
}

void ConfigurationPreload::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace vornal::platform::fonts
