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

// Application-wide timing in milliseconds: the rest before a hint shows, the
// rest when moving on from a shown hint to the next control, and a hint's life.
struct HintSettings {
    int pause = 500;
    int shortPause = 200;
    int hidePause = 5000;
};

// Whether the window shows its controls' hints; a window never switched shows them.
void setWindowShowsHints(QWidget *window, bool shows);
bool windowShowsHints(const QWidget *window);

// Shows every control's toolTip() in our own hint window instead of Qt's
// tooltips, for the whole application, with application-wide timing. A
// window switched off with setWindowShowsHints shows no hints.
class HintManager : public QObject {
    Q_OBJECT
public:
    explicit HintManager(const HintSettings &settings = {}, QObject *parent = nullptr);
    ~HintManager() override;

    // The manager in charge: the one created last that still exists. A
    // program hands out its one manager itself; this stays because every
    // manager filters all of the application's events, and where there are
    // two (a test's own beside the game's) only one of them may act.
    static HintManager *instance();

    const HintSettings &settings() const { return m_settings; }
    // Takes effect from the next pause on; a pause already running keeps its length.
    void setSettings(const HintSettings &settings) { m_settings = settings; }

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

    HintSettings m_settings;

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
