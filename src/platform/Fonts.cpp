#include "Fonts.h"

#include <QStringList>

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
    return make({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")},
                (pointSize * 96 + 36) / 72);
}

} // namespace vornal::platform::fonts
