#pragma once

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
    // What screen readers name the hint by (markAsToolTip).
    Q_PROPERTY(QString text READ text)
public:
    // Colours, frame, shadow and opacity are the skin's (SkinManager::look().hint).
    static constexpr int kMaxTextWidth = 1000;
    static constexpr int kFadeMs = 120;

    HintWindow();

    // Sets the text and resizes the window to fit it, never wider than
    // widthLimit: the text wraps at kMaxTextWidth or narrower to keep to it.
    void setText(const QString &text, int widthLimit = QWIDGETSIZE_MAX);
    QString text() const { return m_text; }

    // Moves the window there and shows it, fading in from fully transparent.
    void popUp(QPoint topLeft);
    bool isFading() const { return m_fadeTimer.isActive(); }
    // The opacity reached so far, also where the window system cannot blend.
    qreal opacity() const { return m_opacity; }

    // Window size for a text: its wrapped extent, margins, frame and shadow.
    static QSize sizeFor(const QString &text, const QFont &font, int widthLimit = QWIDGETSIZE_MAX);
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
    int m_wrapWidth = kMaxTextWidth;
    QImage m_background;
    QTimer m_fadeTimer;
    QElapsedTimer m_fadeClock;
    qreal m_opacity = 0.0;
};

} // namespace vornal::platform
