#pragma once

#include "GameObserver.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QMenu;
#include <QTimer>

namespace vornal {
class Game;
}

namespace vornal::platform {
class Announcer;
class BackgroundDrag;
class SkinManager;
class Translucency;
class TrayIcon;
class TsBitBtn;
class TsGroupBox;
class TsLabel;
class TsTrackBar;
} // namespace vornal::platform

namespace vornal::forms {

class WindowSet;

// The main window: score box, reset and Help buttons, translucency track
// bar, the profession menu and the tray icon. Closing it ends the program.
class TForm1 : public QMainWindow, private GameObserver {
    Q_OBJECT
public:
    TForm1(Game &game, WindowSet &windows, QWidget *parent = nullptr);
    ~TForm1() override;

    platform::Translucency *translucency() const { return m_translucency; }
    platform::TrayIcon *trayIcon() const { return CoolTrayIcon1; }
    platform::BackgroundDrag *drag() const { return m_drag; }
    // The fade-in timer; null once the fade-in has ended.
    QTimer *fadeTimer() const { return Timer1.data(); }
    bool isClosing() const { return m_closing; }
    // The fade-out is over: the program is ending.
    bool isClosed() const { return m_closed; }

    // The tray icon with its menu, and the window icon. Nothing the first
    // frame shows depends on them, so the program adds them after it; the
    // tray icon is null until then.
    void createTrayIcon();
    void createWindowIcon();

    // Handlers, named after the events they serve.
    void Timer1Timer();
    void sTrackBar1Change();
    void sBitBtn1Click();
    void sBitBtn2Click();
    void N15Click();
    void N19Click();
    void CoolTrayIcon1DblClick();

signals:
    // The fade-out is over and the program should end.
    void finished();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scoreChanged(std::int32_t score) override;
    void announceScore();

    void createMenus();
    void createControls();
    void createTray();
    void FormCreate();
    void FormClose();
    void destroyFadeTimer();

    Game &m_game;
    WindowSet &m_windows;

    QMenuBar *MainMenu1 = nullptr;
    platform::SkinManager *sSkinManager1 = nullptr;
    platform::TsGroupBox *sGroupBox1 = nullptr;
    platform::TsLabel *sLabel1 = nullptr;
    platform::TsBitBtn *sBitBtn1 = nullptr;
    platform::TsLabel *sLabel2 = nullptr;
    QPointer<QTimer> Timer1;
    platform::TrayIcon *CoolTrayIcon1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    platform::TsLabel *sLabel3 = nullptr;
    platform::TsBitBtn *sBitBtn2 = nullptr;
    platform::TsGroupBox *sGroupBox2 = nullptr;
    platform::TsTrackBar *sTrackBar1 = nullptr;

    platform::Translucency *m_translucency = nullptr;
    platform::BackgroundDrag *m_drag = nullptr;
    // Says the score to screen readers after each pick and each reset press.
    platform::Announcer *m_scoreAnnouncer = nullptr;
    bool m_resetting = false;
    bool m_closing = false;
    bool m_closed = false;
};

} // namespace vornal::forms
