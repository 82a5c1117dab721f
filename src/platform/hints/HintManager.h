#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>

class QWidget;

namespace vornal::platform {

class HintWindow;

// Shows every control's toolTip() in our own hint window instead of Qt's
// tooltips, for the whole application, with application-wide timing. A
// window whose bool property "showHint" is false shows no hints.
class HintManager : public QObject {
    Q_OBJECT
public:
    explicit HintManager(QObject *parent = nullptr);
    ~HintManager() override;

    // The manager in charge: the one created last that still exists.
    static HintManager *instance();

    // Application-wide timing in milliseconds: rest before a hint shows, rest
    // when moving on from a shown hint to the next control, and a hint's life.
    int hintPause() const { return m_hintPause; }
    void setHintPause(int ms) { m_hintPause = ms; }
    int hintShortPause() const { return m_hintShortPause; }
    void setHintShortPause(int ms) { m_hintShortPause = ms; }
    int hintHidePause() const { return m_hintHidePause; }
    void setHintHidePause(int ms) { m_hintHidePause = ms; }

    // The text of the hint on screen, empty when none shows.
    QString currentText() const;
    // The window hints appear in; null until the first hint.
    HintWindow *hintWindow() const { return m_window.get(); }

    // The pointer is at globalPos over the widget under (null: over no widget of ours).
    void pointerMoved(QWidget *under, QPoint globalPos);
    // Hides the hint, if one shows, and cancels one about to show.
    void cancelHint();

    // The control whose hint shows for the widget under the pointer: going up
    // from it, past disabled widgets, the first with a hint; null if none.
    static QWidget *hintControl(QWidget *under);
    // Where a hint of that size goes for the pointer at cursor on that screen.
    static QRect placement(QPoint cursor, QSize hintSize, QRect screen);

signals:
    void hintShown(const QString &text);
    void hintHidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pointerAt(QWidget *receiver, QPoint globalPos);
    void showPending();
    void hideHint();

    int m_hintPause = 500;
    int m_hintShortPause = 200;
    int m_hintHidePause = 5000;

    std::unique_ptr<HintWindow> m_window;
    // The hinted control under the pointer: its hint is pending, showing or has timed out.
    QPointer<QWidget> m_control;
    bool m_showing = false;
    // Right after a hint was left, the next control's hint comes quickly.
    bool m_quick = false;
    QPoint m_pointer;
    QTimer m_showTimer;
    QTimer m_hideTimer;
    QTimer m_quickTimer;
};

} // namespace vornal::platform
