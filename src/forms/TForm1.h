#pragma once

#include "GameObserver.h"
#include "WindowSet.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QMenu;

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
class WindowFade;
} // namespace vornal::platform

namespace vornal::forms {

// The main window: score box, reset and Help buttons, translucency track
// bar, the profession menu and the tray icon. It fades in when it is
// created and out when it closes; closing it ends the program.
class TForm1 : public QMainWindow, private GameObserver {
    Q_OBJECT
public:
    explicit TForm1(WindowSetAccess windows, QWidget *parent = nullptr);
    ~TForm1() override;

    platform::Translucency *translucency() const { return m_translucency; }
    platform::WindowFade *fade() const { return m_fade; }
    platform::TrayIcon *trayIcon() const { return CoolTrayIcon1; }
    platform::BackgroundDrag *drag() const { return m_drag; }

    // The tray icon with its menu, and the window icon. Nothing the first
    // frame shows depends on them, so the program adds them after it; the
    // tray icon is null until then. The tray hides and brings back the
    // windows the function names along with this one.
    void createTrayIcon(std::function<QList<QWidget *>()> companions);
    void createWindowIcon();

    // Handlers, named after the events they serve.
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

private:
    void scoreChanged(std::int32_t score) override;
    void announceScore();

    void createMenus();
    void createControls();
    void createTray(std::function<QList<QWidget *>()> companions);
    void FormCreate();

    // The only way to the game and the other windows: see WindowSetAccess.
    WindowSetAccess m_windows;

    QMenuBar *MainMenu1 = nullptr;
    platform::SkinManager *sSkinManager1 = nullptr;
    platform::TsGroupBox *sGroupBox1 = nullptr;
    platform::TsLabel *sLabel1 = nullptr;
    platform::TsBitBtn *sBitBtn1 = nullptr;
    platform::TsLabel *sLabel2 = nullptr;
    platform::TrayIcon *CoolTrayIcon1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    platform::TsLabel *sLabel3 = nullptr;
    platform::TsBitBtn *sBitBtn2 = nullptr;
    platform::TsGroupBox *sGroupBox2 = nullptr;
    platform::TsTrackBar *sTrackBar1 = nullptr;

    platform::Translucency *m_translucency = nullptr;
    platform::WindowFade *m_fade = nullptr;
    platform::BackgroundDrag *m_drag = nullptr;
    // Says the score to screen readers after each pick and each reset press.
    platform::Announcer *m_scoreAnnouncer = nullptr;
    bool m_resetting = false;
};

} // namespace vornal::forms
