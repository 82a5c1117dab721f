#pragma once

#include "platform/skin/SkinLook.h"

#include <QHash>
#include <QPalette>
#include <QProxyStyle>

namespace vornal::platform {

// The look of the "WLM" skin: light blue-grey surfaces, soft rounded
// buttons and group frames, independent of the desktop's theme. Painted
// with vector primitives, so it stays crisp at any scale. A control with
// the keyboard focus wears an accent ring once the player uses the keyboard
// in its window: around a button's face inside its frame, around a check
// box's box and around the track bar's handle, never over a caption.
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

    // The keyboard focus mark: an accent ring, this wide in logical pixels.
    static constexpr qreal kFocusMarkWidth = 2.0;
    static void drawFocusMark(QPainter *painter, const QRectF &rect);
    // Whether this control wears the mark now: it has the focus, the
    // player has used the keyboard in its window, and it is enabled.
    static bool wearsFocusMark(const QWidget *control);
    // The ring around a check box's box, in the check box's coordinates.
    // It reaches past the check box's left edge, where the box sits: the
    // parent draws that part (drawChildFocusMarks).
    QRectF checkBoxFocusMarkRect(const QStyleOption *option, const QWidget *widget) const;
    // Draws, on a parent, the parts of its child check boxes' rings that
    // lie outside them. Call at the end of the parent's paint event.
    static void drawChildFocusMarks(QPainter *painter, const QWidget *parent);

    QPalette standardPalette() const override;
    void polish(QApplication *application) override;
    void unpolish(QApplication *application) override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

private:
    void drawMenuBarPart(ControlElement element, const QStyleOption *option, QPainter *painter,
                         const QWidget *widget) const;
    // One palette for each arrow colour, so the arrows' cache keys repeat.
    const QPalette &arrowPalette(const QBrush &windowText) const;

    QObject *m_keyboardCues = nullptr;
    mutable QHash<QRgb, QPalette> m_arrowPalettes;
};

} // namespace vornal::platform
