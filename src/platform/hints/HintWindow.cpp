// The pop-up hint window: its size for a text, its painting and its fade-in.
#include "platform/hints/HintWindow.h"

#include "platform/accessibility/AccessibleWindows.h"
#include "platform/skin/Fonts.h"
#include "platform/skin/SkinManager.h"
#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowSystem.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vornal::platform {

namespace {

constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

const HintLook &look()
{
    return SkinManager::look().hint;
}

// Margin and frame on each side of the text.
int chromeH()
{
    return look().marginH + look().bevel;
}

int chromeV()
{
    return look().marginV + look().bevel;
}

// Margins, frame and shadow across.
int chromeWidth()
{
    return 2 * chromeH() + look().shadowOffset;
}

int wrapWidthFor(int widthLimit)
{
    return std::max(1, std::min(HintWindow::kMaxTextWidth, widthLimit - chromeWidth()));
}

QSize textExtent(const QString &text, const QFont &font, int wrapWidth)
{
    const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, wrapWidth, 0), kTextFlags, text);
    return {static_cast<int>(std::ceil(bounds.width())), static_cast<int>(std::ceil(bounds.height()))};
}

QRgb mix(const QColor (&colors)[5], const double (&weights)[5])
{
    double r = 0;
    double g = 0;
    double b = 0;
    for (int i = 0; i < 5; ++i) {
        r += weights[i] * colors[i].red();
        g += weights[i] * colors[i].green();
        b += weights[i] * colors[i].blue();
    }
    // No texture picture exists for the remaining share, so the base colour takes its place.
    const double share = look().gradientPercent / 100.0;
    const QColor base = look().base;
    auto channel = [share](double gradient, int fill) {
        return std::clamp(static_cast<int>(std::lround(share * gradient + (1 - share) * fill)), 0, 255);
    };
    return qRgb(channel(r, base.red()), channel(g, base.green()), channel(b, base.blue()));
}

} // namespace

HintWindow::HintWindow()
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                  Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("HintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFont(fonts::segoeUi(9));
    markAsToolTip(this);

    m_fadeTimer.setTimerType(Qt::PreciseTimer);
    m_fadeTimer.setInterval(10);
    connect(&m_fadeTimer, &QTimer::timeout, this, &HintWindow::fadeStep);
}

void HintWindow::setText(const QString &text, int widthLimit)
{
    const bool changed = text != m_text;
    m_text = text;
    m_wrapWidth = wrapWidthFor(widthLimit);
    resize(sizeFor(text, font(), widthLimit));
    update();
    // Screen readers and magnifiers read the tool tip by its name.
    if (changed && isVisible() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void HintWindow::popUp(QPoint topLeft)
{
    move(topLeft);
    setOpacity(0.0);
    show();
    announceShown();
    if (windowSystem::canRaiseWindows())
        raise();
    m_fadeClock.start();
    m_fadeTimer.start();
}

void HintWindow::announceShown()
{
    // Each hint is a new tool tip on the bus, as the toolkit's own are: a
    // client that cached the last one's states reads this one afresh.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent created(this, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&created);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

void HintWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Qt tells the bus the window hides once this returns; the tool tip goes after that.
    QMetaObject::invokeMethod(this, &HintWindow::retireAccessible, Qt::QueuedConnection);
}

void HintWindow::retireAccessible()
{
    if (isVisible() || !QAccessible::isActive())
        return;
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(this)) {
        QAccessibleEvent destroyed(this, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&destroyed);
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

void HintWindow::fadeStep()
{
    const double progress = std::min(1.0, static_cast<double>(m_fadeClock.elapsed()) / kFadeMs);
    if (progress >= 1.0 || !isVisible())
        m_fadeTimer.stop();
    setOpacity(progress * look().opacity / 255.0);
}

void HintWindow::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    if (wayland::paintsTranslucency()) {
        update();
        return;
    }
    if (!windowSystem::canBlendWindows())
        return;
    setWindowOpacity(opacity);
    windowSystem::flush();
}

QSize HintWindow::sizeFor(const QString &text, const QFont &font, int widthLimit)
{
    const QSize extent = textExtent(text, font, wrapWidthFor(widthLimit));
    const int shadow = look().shadowOffset;
    return {extent.width() + chromeWidth(), extent.height() + 2 * chromeV() + shadow};
}

QImage HintWindow::background(QSize size, qreal devicePixelRatio)
{
    const int width = qRound(size.width() * devicePixelRatio);
    const int height = qRound(size.height() * devicePixelRatio);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (width <= 0 || height <= 0)
        return image;

    const HintLook &hint = look();
    const int offset = qRound(hint.shadowOffset * devicePixelRatio);
    const int bodyWidth = std::max(1, width - offset);
    const int bodyHeight = std::max(1, height - offset);
    const double blur = hint.shadowBlur * devicePixelRatio;

    // A box blur of a rectangle: alpha rises linearly over the blur width inside each edge.
    auto ramp = [blur](double distance) { return std::clamp(distance / blur, 0.0, 1.0); };
    for (int y = offset; y < height; ++y) {
        const double fy = ramp(std::min(y + 0.5 - offset, height - (y + 0.5)));
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = offset; x < width; ++x) {
            if (x < bodyWidth && y < bodyHeight)
                continue;
            const double fx = ramp(std::min(x + 0.5 - offset, width - (x + 0.5)));
            line[x] = qRgba(0, 0, 0, static_cast<int>(std::lround(hint.shadowAlpha * fx * fy)));
        }
    }

    // Four triangles meeting at the centre; in each, a corner's barycentric
    // weight is one of these four planes, and the centre takes the rest.
    const QColor colors[5] = {hint.topLeft, hint.topRight, hint.bottomRight, hint.bottomLeft, hint.centre};
    for (int y = 0; y < bodyHeight; ++y) {
        const double v = (y + 0.5) / bodyHeight;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < bodyWidth; ++x) {
            const double u = (x + 0.5) / bodyWidth;
            double weights[5] = {std::max(0.0, 1 - u - v), std::max(0.0, u - v), std::max(0.0, u + v - 1),
                                 std::max(0.0, v - u), 0};
            weights[4] = 1 - weights[0] - weights[1] - weights[2] - weights[3];
            line[x] = mix(colors, weights);
        }
    }

    const int bevel = std::max(1, qRound(hint.bevel * devicePixelRatio));
    QPainter painter(&image);
    painter.fillRect(0, 0, bodyWidth, bevel, hint.borderTop);
    painter.fillRect(0, 0, bevel, bodyHeight, hint.borderTop);
    painter.fillRect(0, bodyHeight - bevel, bodyWidth, bevel, hint.borderBottom);
    painter.fillRect(bodyWidth - bevel, 0, bevel, bodyHeight, hint.borderBottom);
    painter.end();

    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void HintWindow::paintEvent(QPaintEvent * /*event*/)
{
    const qreal dpr = devicePixelRatioF();
    const QSize deviceSize(qRound(width() * dpr), qRound(height() * dpr));
    if (m_background.size() != deviceSize || !qFuzzyCompare(m_background.devicePixelRatio(), dpr))
        m_background = background(size(), dpr);

    QPainter painter(this);
    // Where the window system cannot blend, the hint fades in by itself.
    if (wayland::paintsTranslucency())
        painter.setOpacity(m_opacity);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // Lay the text out exactly as sizeFor measured it (same wrap width), centred in the body.
    const QSize extent = textExtent(m_text, font(), m_wrapWidth);
    const double wrapWidth = std::max(m_wrapWidth, extent.width());
    const double centre = chromeH() + extent.width() / 2.0;
    painter.setFont(font());
    painter.setPen(look().text);
    painter.drawText(QRectF(centre - wrapWidth / 2, chromeV(), wrapWidth, extent.height()), kTextFlags, m_text);
}

} // namespace vornal::platform
