#pragma once

#include "core/GameObserver.h"
#include "forms/WindowSet.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QMenu;

namespace vornal::platform {
class Announcer;
class ScreenReaderWatch;
class BackgroundDrag;
class SkinManager;
class Translucency;
class TrayIcon;
class SkinnedButton;
class SkinnedGroupBox;
class SkinnedLabel;
class SkinnedTrackBar;
class WindowFade;
} // namespace vornal::platform

namespace vornal::forms {

// The main window: score box, reset and Help buttons, translucency track
// bar, the profession menu and the tray icon. It fades in when it is
// created and out when it closes; closing it ends the program.
class MainWindow : public QMainWindow, private GameObserver {
    Q_OBJECT
public:
    explicit MainWindow(WindowSetAccess windows, QWidget *parent = nullptr);
    ~MainWindow() override;

    platform::Translucency *translucency() const { return m_translucency; }
    platform::WindowFade *fade() const { return m_fade; }
    platform::TrayIcon *trayIcon() const { return m_trayIcon; }
    platform::BackgroundDrag *drag() const { return m_drag; }

    // The tray icon with its menu, and the window icon. Nothing the first
    // frame shows depends on them, so the program adds them after it; the
    // tray icon is null until then. The tray hides and brings back the
    // windows the function names along with this one.
    void createTrayIcon(std::function<QList<QWidget *>()> companions);
    void createWindowIcon();

    // Handlers, named after the events they serve.
    void onOpacityChanged();
    void onResetClicked();
    void onHelpClicked();
    void onAboutTriggered();
    void onExitTriggered();
    void onTrayIconActivated();
    void onScreenReaderChanged();

    // Whether a minimise hides the windows in the tray.
    bool minimizesToTray() const;

signals:
    // The fade-out is over and the program should end.
    void finished();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void scoreChanged(std::int32_t score) override;
    void announceScore(const QString &before = {});
    // For screen readers: what the game is, and what the reset button does.
    void describeControls();

    void createMenus();
    void createControls();

    // The only way to the game and the other windows: see WindowSetAccess.
    WindowSetAccess m_windows;

    QMenuBar *m_menuBar = nullptr;
    platform::SkinManager *m_skinManager = nullptr;
    platform::SkinnedGroupBox *m_scoreBox = nullptr;
    platform::SkinnedLabel *m_scoreLabel = nullptr;
    platform::SkinnedButton *m_resetButton = nullptr;
    platform::SkinnedLabel *m_resetHintLabel = nullptr;
    platform::TrayIcon *m_trayIcon = nullptr;
    QMenu *m_trayMenu = nullptr;
    platform::SkinnedLabel *m_instructionsLabel = nullptr;
    platform::SkinnedButton *m_helpButton = nullptr;
    platform::SkinnedGroupBox *m_opacityBox = nullptr;
    platform::SkinnedTrackBar *m_opacitySlider = nullptr;

    platform::Translucency *m_translucency = nullptr;
    platform::WindowFade *m_fade = nullptr;
    platform::BackgroundDrag *m_drag = nullptr;
    // Says the score to screen readers after each pick and each reset press.
    platform::Announcer *m_scoreAnnouncer = nullptr;
    platform::ScreenReaderWatch *m_screenReader = nullptr;
    bool m_resetting = false;
};

} // namespace vornal::forms
