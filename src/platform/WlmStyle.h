#pragma once

#include "SkinLook.h"

#include <QProxyStyle>

namespace vornal::platform {

// The look of the "WLM" skin: light blue-grey surfaces, soft rounded
// buttons and group frames, independent of the desktop's theme. Painted
// with vector primitives, so it stays crisp at any scale.
class WlmStyle : public QProxyStyle {
    Q_OBJECT
public:
    WlmStyle();

    // The skin's colours and metrics for what is drawn outside the style.
    static const SkinLook &look();
    static QColor textColor() { return look().text; }
    static QColor faceColor() { return look().face; }
    static QColor frameColor() { return look().frame; }
    static QColor accentColor() { return look().accent; }

    QPalette standardPalette() const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;
};

} // namespace vornal::platform
