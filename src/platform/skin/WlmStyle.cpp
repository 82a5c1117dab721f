// The "WLM" skin's style: its look, palette and the painting of every control.
#include "platform/skin/WlmStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <cmath>

namespace vornal::platform {

namespace {

constexpr SkinLook kLook{
    .text = {43, 53, 77},
    .disabledText = {150, 160, 178},
    .face = {234, 240, 248},
    .frame = {160, 181, 211},
    .accent = {52, 120, 206},
    .link = {0, 0, 255},
    .hint =
        {
            .topLeft = {16, 139, 255},
            .topRight = {30, 255, 255},
            .bottomRight = {255, 255, 234},
            .bottomLeft = {32, 194, 191},
            .centre = {51, 153, 194},
            .base = {250, 255, 255},
            .gradientPercent = 89,
            .borderTop = {43, 206, 255},
            .borderBottom = {46, 75, 220},
            .text = {0, 0, 0},
            .marginH = 6,
            .marginV = 3,
            .bevel = 1,
            .shadowOffset = 6,
            .shadowBlur = 5,
            .shadowAlpha = 128,
            .opacity = 230,
        },
};

// The menu bar's overflow button: a double chevron drawn at whatever size is
// asked. Fusion's own is a bitmap, and loading it would wake Qt's image
// plugins while the first window is still being built.
class ChevronIconEngine : public QIconEngine {
public:
    explicit ChevronIconEngine(Qt::Orientation orientation)
        : m_orientation(orientation)
    { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State /*state*/) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        QPen pen(mode == QIcon::Disabled ? kLook.disabledText : WlmStyle::textColor(), qMax<qreal>(1.0, side / 10.0),
                 Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->translate(QRectF(rect).center());
        if (m_orientation == Qt::Vertical)
            painter->rotate(90);
        const qreal h = side * 0.2;
        for (const qreal x : {-side * 0.15, side * 0.15}) {
            const QPointF points[] = {{x - h / 2, -h}, {x + h / 2, 0}, {x - h / 2, h}};
            painter->drawPolyline(points, 3);
        }
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine *clone() const override { return new ChevronIconEngine(m_orientation); }

private:
    Qt::Orientation m_orientation;
};

// Shown once the player uses the keyboard in a window: a window that merely
// opens with a control focused shows no mark until a key is pressed there.
bool showsFocusMark(const QStyleOption *option)
{
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange) &&
        (option->state & QStyle::State_Enabled);
}

// A key pressed in a window means the player is at the keyboard: focus marks
// show from then on, as they do after Tab.
class KeyboardCues : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            QWidget *window = static_cast<QWidget *>(watched)->window();
            if (!window->testAttribute(Qt::WA_KeyboardFocusChange)) {
                window->setAttribute(Qt::WA_KeyboardFocusChange, true);
                if (QWidget *focus = window->focusWidget())
                    focus->update();
            }
        }
        return false;
    }
};

} // namespace

void WlmStyle::drawFocusMark(QPainter *painter, const QRectF &rect)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(accentColor(), kFocusMarkWidth));
    painter->setBrush(Qt::NoBrush);
    const qreal inset = kFocusMarkWidth / 2.0;
    painter->drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), 3, 3);
    painter->restore();
}

bool WlmStyle::wearsFocusMark(const QWidget *control)
{
    return control && control->hasFocus() && control->isEnabled() &&
        control->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

QRectF WlmStyle::checkBoxFocusMarkRect(const QStyleOption *option, const QWidget *widget) const
{
    return QRectF(subElementRect(SE_CheckBoxIndicator, option, widget)).adjusted(-2, -2, 2, 2);
}

void WlmStyle::drawChildFocusMarks(QPainter *painter, const QWidget *parent)
{
    for (const QCheckBox *box : parent->findChildren<const QCheckBox *>(Qt::FindDirectChildrenOnly)) {
        const auto *style = qobject_cast<const WlmStyle *>(box->style());
        if (!style || !box->isVisible() || !wearsFocusMark(box))
            continue;
        QStyleOptionButton option;
        option.initFrom(box);
        const QRectF ring = style->checkBoxFocusMarkRect(&option, box).translated(box->pos());
        painter->save();
        // The check box draws what lies inside it, over its own background.
        painter->setClipRegion(QRegion(ring.toAlignedRect().adjusted(-1, -1, 1, 1)) - QRegion(box->geometry()));
        drawFocusMark(painter, ring);
        painter->restore();
    }
}

void WlmStyle::polish(QApplication *application)
{
    QProxyStyle::polish(application);
    if (!m_keyboardCues) {
        m_keyboardCues = new KeyboardCues(this);
        application->installEventFilter(m_keyboardCues);
    }
}

void WlmStyle::unpolish(QApplication *application)
{
    if (m_keyboardCues) {
        application->removeEventFilter(m_keyboardCues);
        delete m_keyboardCues;
        m_keyboardCues = nullptr;
    }
    QProxyStyle::unpolish(application);
}

const SkinLook &WlmStyle::look()
{
    return kLook;
}

WlmStyle::WlmStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("WLM"));
}

QPalette WlmStyle::standardPalette() const
{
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
    p.setColor(QPalette::ToolTipBase, kLook.hint.base);
    p.setColor(QPalette::ToolTipText, kLook.hint.text);
    p.setColor(QPalette::Link, kLook.link);
    // Disabled controls blend into the background.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(QPalette::Disabled, role, kLook.disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, face);
    p.setColor(QPalette::Disabled, QPalette::Base, face);
    return p;
}

QIcon WlmStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option, const QWidget *widget) const
{
    switch (standardIcon) {
    case SP_ToolBarHorizontalExtensionButton:
        return QIcon(new ChevronIconEngine(Qt::Horizontal));
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(new ChevronIconEngine(Qt::Vertical));
    default:
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}

int WlmStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_UnderlineShortcut:
        return 0;
    // The menu bar is reached by keyboard (see MenuBarKeys), on every desktop theme.
    case SH_MenuBar_AltKeyNavigation:
        return 1;
    case SH_Slider_AbsoluteSetButtons:
        return Qt::LeftButton;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void WlmStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    switch (element) {
    case PE_FrameGroupBox: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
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
        const bool down = option->state & (State_Sunken | State_On);
        const bool hover = (option->state & State_MouseOver) && (option->state & State_Enabled);
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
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
        if (showsFocusMark(option))
            drawFocusMark(painter, QRectF(option->rect).adjusted(2, 2, -2, -2));
        return;
    }
    case PE_FrameFocusRect:
        // Every control draws its own mark (drawFocusMark), clear of its text.
        return;
    case PE_IndicatorArrowUp:
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight: {
        // The base style keeps each arrow it draws in the pixmap cache under
        // the palette's identity, and a menu paints a highlighted submenu
        // arrow with a palette made for that one paint: a new entry each
        // popup, about a kilobyte that stays. Only the colour matters to the
        // arrow, so the same colour gets the same palette.
        QStyleOption arrow(*option);
        arrow.palette = arrowPalette(option->palette.windowText());
        QProxyStyle::drawPrimitive(element, &arrow, painter, widget);
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

const QPalette &WlmStyle::arrowPalette(const QBrush &windowText) const
{
    // A handful of colours in practice; a bound all the same.
    constexpr qsizetype kMostColours = 64;
    const QRgb key = windowText.color().rgba();
    auto found = m_arrowPalettes.find(key);
    if (found == m_arrowPalettes.end()) {
        if (m_arrowPalettes.size() >= kMostColours)
            m_arrowPalettes.clear();
        QPalette palette = standardPalette();
        palette.setBrush(QPalette::All, QPalette::WindowText, windowText.color());
        found = m_arrowPalettes.insert(key, palette);
    }
    return found.value();
}

void WlmStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    if (element == CE_MenuBarItem || element == CE_MenuBarEmptyArea) {
        drawMenuBarPart(element, option, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_CheckBox && showsFocusMark(option)) {
        // Around the box, where no caption can be, at any length and scale.
        drawFocusMark(painter, checkBoxFocusMarkRect(option, widget));
    }
}

void WlmStyle::drawMenuBarPart(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (element == CE_MenuBarItem && item && (option->state & State_Selected) && !(option->state & State_Sunken) &&
        widget && widget->hasFocus()) {
        // Reached from the keyboard, the current menu shows as an open one
        // does: the base style marks only that.
        QStyleOptionMenuItem current = *item;
        current.state |= State_Sunken;
        QProxyStyle::drawControl(element, &current, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_MenuBarItem && (option->state & State_Selected) && (option->state & State_Sunken))
        return;
    // The base style draws the line under the bar item by item with a pen,
    // which at a fractional scale stops short of the next item's start: the
    // same line again, as an area that ends where the next one begins.
    const QColor window = option->palette.window().color();
    const QColor a = window.darker(120);
    const QColor b = window.darker(140).lighter(140);
    const auto merge = [](int first, int second) { return (first * 60) / 100 + (second * 40) / 100; };
    const QColor line(merge(a.red(), b.red()), merge(a.green(), b.green()), merge(a.blue(), b.blue()));
    // Down, the rows of device pixels the base style's pen covers.
    const QRect &r = option->rect;
    const QTransform toDevice = painter->deviceTransform();
    const qreal scale = toDevice.m22();
    if (scale <= 0)
        return;
    const qreal centre = toDevice.map(QPointF(0, r.bottom())).y();
    const int firstRow = static_cast<int>(std::floor(centre - scale / 2 - 0.5)) + 1;
    const int lastRow = static_cast<int>(std::floor(centre + scale / 2 - 0.5));
    if (lastRow < firstRow)
        return;
    painter->fillRect(QRectF(r.left(), (firstRow - toDevice.dy()) / scale, r.width(), (lastRow - firstRow + 1) / scale),
                      line);
}

void WlmStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (control != CC_Slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The track bar's mark rings its handle, like the check box's its box.
    QStyleOptionSlider slider = *qstyleoption_cast<const QStyleOptionSlider *>(option);
    const bool mark = showsFocusMark(&slider);
    slider.state &= ~State_HasFocus;
    QProxyStyle::drawComplexControl(control, &slider, painter, widget);
    if (mark) {
        const QRect handle = subControlRect(CC_Slider, &slider, SC_SliderHandle, widget);
        drawFocusMark(painter, QRectF(handle).adjusted(-2, -2, 2, 2));
    }
}

} // namespace vornal::platform
