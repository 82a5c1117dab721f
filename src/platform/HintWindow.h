#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace vornal::platform {

// The pop-up hint: plain centred text on a four-triangle gradient with a
// two-colour frame and a soft drop shadow. It never takes the focus and
// fades in each time it is shown. On the accessibility bus each hint shown
// is a tool tip named by its text, gone again when the hint hides.
class HintWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMarginH = 6;
    static constexpr int kMarginV = 3;
    static constexpr int kBevel = 1;
    static constexpr int kMaxTextWidth = 1000;
    static constexpr int kShadowOffset = 6;
    static constexpr int kShadowBlur = 5;
    static constexpr int kShadowAlpha = 128;
    static constexpr int kGradientPercent = 89;
    static constexpr int kOpacity = 230;
    static constexpr int kFadeMs = 120;

    static constexpr QColor kTopLeft{16, 139, 255};
    static constexpr QColor kCentre{51, 153, 194};
    static constexpr QColor kTopRight{30, 255, 255};
    static constexpr QColor kBottomRight{255, 255, 234};
    static constexpr QColor kBottomLeft{32, 194, 191};
    static constexpr QColor kBaseColor{250, 255, 255};
    static constexpr QColor kBorderTop{43, 206, 255};
    static constexpr QColor kBorderBottom{46, 75, 220};

    HintWindow();

    // Sets the text and resizes the window to fit it.
    void setText(const QString &text);
    QString text() const { return m_text; }

    // Moves the window there and shows it, fading in from fully transparent.
    void popUp(QPoint topLeft);
    bool isFading() const { return m_fadeTimer.isActive(); }
    // The opacity reached so far, also where the window system cannot blend.
    qreal opacity() const { return m_opacity; }

    // Window size for a text: its wrapped extent, margins, frame and shadow.
    static QSize sizeFor(const QString &text, const QFont &font);
    // Gradient, frame and shadow (no text) for a window of that size, in device pixels.
    static QImage background(QSize size, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void announceShown();
    void retireAccessible();
    void fadeStep();
    void setOpacity(qreal opacity);

    QString m_text;
    QImage m_background;
    QTimer m_fadeTimer;
    QElapsedTimer m_fadeClock;
    qreal m_opacity = 0.0;
};

} // namespace vornal::platform
