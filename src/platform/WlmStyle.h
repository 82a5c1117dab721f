#pragma once

#include <QColor>
#include <QProxyStyle>

namespace vornal::platform {

// The look of the "WLM" skin: light blue-grey surfaces, soft rounded
// buttons and group frames, independent of the desktop's theme. Painted
// with vector primitives, so it stays crisp at any scale.
class WlmStyle : public QProxyStyle {
    Q_OBJECT
public:
    WlmStyle();

    static QColor textColor() { return {43, 53, 77}; }
    static QColor faceColor() { return {234, 240, 248}; }
    static QColor frameColor() { return {160, 181, 211}; }
    static QColor accentColor() { return {52, 120, 206}; }

    QPalette standardPalette() const override;
    void polish(QWidget *widget) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;
};

} // namespace vornal::platform
