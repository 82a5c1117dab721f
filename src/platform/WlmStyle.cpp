/*
 * Lays the skin's palette and a few hand-painted shapes over Qt's Fusion style. Group box frames,
 * push button panels and focus rectangles are painted here, from the same face, frame and accent
 * colours that feed the palette. Other primitives and style hints fall through to the base style,
 * so a new case in a switch replaces Fusion's answer for that element alone.
 */
#include "WlmStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace vornal::platform {

// The proxy takes ownership of the Fusion style, so nothing here deletes it.
WlmStyle::WlmStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("WLM"));
}

QPalette WlmStyle::standardPalette() const
{
    // Roles not set below keep the base style's colours.
    QPalette p = QProxyStyle::standardPalette();
    const QColor face = faceColor();
    const QColor text = textColor();
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::Button, QColor(244, 248, 253));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(240, 245, 251));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Highlight, accentColor());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(222, 231, 243));
    p.setColor(QPalette::Mid, frameColor());
    p.setColor(QPalette::Dark, QColor(120, 140, 170));
    p.setColor(QPalette::Shadow, QColor(90, 105, 130));
    p.setColor(QPalette::ToolTipBase, QColor(250, 255, 255));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Link, QColor(0, 0, 255));
    // Disabled controls blend into the background.
    const QColor disabledText(150, 160, 178);
    // setColor without a group writes the active, inactive and disabled groups alike, so these
    // disabled colours must come after the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, face);
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    return p;
}

void WlmStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
}

int WlmStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    // Shortcut letters are drawn without their underline; the Alt shortcuts themselves still work.
    case SH_UnderlineShortcut:
        return 0;
    // A left click in a slider's groove jumps to that spot instead of moving by a page step.
    case SH_Slider_AbsoluteSetButtons:
        return Qt::LeftButton;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void WlmStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                             QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_FrameGroupBox: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide is centred on its path. Moving the path in by half a pixel keeps the line
        // whole and sharp: for a rect 100 wide it runs from 0.5 to 99.5, and the strokes fill
        // exactly the first and last pixel columns.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, QColor(250, 252, 255));
        fill.setColorAt(1, QColor(236, 242, 250));
        painter->setBrush(fill);
        painter->setPen(QPen(frameColor(), 1));
        painter->drawRoundedRect(r, 4, 4);
        painter->restore();
        return;
    }
    case PE_PanelButtonCommand: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // State_On makes a checked toggle button look pressed for as long as it stays checked.
        const bool down = option->state & (State_Sunken | State_On);
        // A disabled button does not light up under the pointer.
        const bool hover = (option->state & State_MouseOver) && (option->state & State_Enabled);
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        // Tested before hover, because a button being pressed usually has the pointer over it too.
        // The darker end of the gradient is then at the top, which makes the button look sunken.
        if (down) {
            fill.setColorAt(0, QColor(196, 218, 245));
            fill.setColorAt(1, QColor(222, 236, 252));
        } else if (hover) {
            fill.setColorAt(0, QColor(255, 255, 255));
            fill.setColorAt(1, QColor(210, 230, 252));
        } else {
            fill.setColorAt(0, QColor(255, 255, 255));
            fill.setColorAt(1, QColor(224, 234, 247));
        }
        painter->setBrush(fill);
        painter->setPen(QPen(hover || down ? accentColor() : frameColor(), 1));
        painter->drawRoundedRect(r, 4, 4);
        painter->restore();
        return;
    }
    case PE_FrameFocusRect: {
        painter->save();
        QPen pen(accentColor(), 1, Qt::DotLine);
        painter->setPen(pen);
        // The caller's painter may carry a brush, which would fill the rectangle over what it
        // surrounds.
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void WlmStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
}

} // namespace vornal::platform
