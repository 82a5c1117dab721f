#pragma once

#include <QList>

class QWidget;

namespace vornal {
class Game;
class GameObserver;
} // namespace vornal

namespace vornal::platform {
class HintManager;
}

namespace vornal::forms {

class MainWindow;
class BasicHardwareWindow;
class AdditionalHardwareWindow;
class AboutWindow;
class HelpWindow;
class StartUpStages;

// The program's five windows, each created once, in this order, and kept
// until the end. The main window reaches the others only through
// WindowSetAccess, below.
class WindowSet {
public:
    enum class Creation {
        // All five, with the main window's icons, in the constructor.
        AllAtOnce,
        // The main window in the constructor, its icons once it has shown
        // its first frame, the other four once it has faded in, one per turn
        // of the event loop: nothing the player cannot see yet delays it.
        AfterFirstFrame,
    };

    explicit WindowSet(Game &game, Creation creation = Creation::AllAtOnce);
    ~WindowSet();
    WindowSet(const WindowSet &) = delete;
    WindowSet &operator=(const WindowSet &) = delete;

    MainWindow *mainWindow = nullptr;
    BasicHardwareWindow *basicWindow = nullptr;
    AdditionalHardwareWindow *additionalWindow = nullptr;
    AboutWindow *aboutWindow = nullptr;
    HelpWindow *helpWindow = nullptr;

    // Creates at once whatever is still missing.
    void complete();
    bool isComplete() const;
    // Creates at once the main window's icons, the tray icon among them, if
    // they are still missing: a minimise needs the tray icon there.
    void createMainWindowIcons();

    Game &game() const { return m_game; }
    // The one hint manager of the program, a child of the basic window and
    // created with it; null before that.
    platform::HintManager *hintManager() const { return m_hintManager; }

    // Those created so far, in creation order.
    QList<QWidget *> all() const;
    // The ones of those that hide and return with the main window.
    QList<QWidget *> secondary() const;

private:
    friend class StartUpStages;
    // Takes the next step of the creation; false when nothing was left.
    bool createNext();
    void placeHardwareWindows();
    // Whether the next step is one of the main window's icons.
    bool iconsPending() const { return m_next < Step::BasicWindow; }

    Game &m_game;
    platform::HintManager *m_hintManager = nullptr;
    // The creation steps after the main window, in order.
    enum class Step {
        TrayIconImages,
        TrayIcon,
        WindowIcon,
        BasicWindow,
        AdditionalWindow,
        AboutWindow,
        HelpWindow,
        Done
    };
    Step m_next = Step::TrayIconImages;
};

// The main window's one handle on the game and the other windows, which the
// staged start-up may not have created yet. Whatever a command reaches
// through it, it reaches through complete(), which creates first whatever
// is missing: no command can find a window missing, and none has to
// remember to ask. The rest leaves the set as it is.
class WindowSetAccess {
public:
    explicit WindowSetAccess(WindowSet &set)
        : m_set(&set)
    { }

    // The whole set, with the game, created at once where the start-up has
    // not got so far.
    WindowSet &complete() const
    {
        m_set->complete();
        return *m_set;
    }

    // The main window follows the score from its creation to its end; that
    // reaches neither the game's state nor another window.
    void observeGame(GameObserver *observer) const;
    void stopObservingGame(GameObserver *observer) const;
    // A minimise before the start-up has made the tray icon needs it now.
    void createMainWindowIcons() const { m_set->createMainWindowIcons(); }

private:
    WindowSet *m_set;
};

// Makes a window visible and brings it to the front; never modal, never recreated.
void showWindow(QWidget *window);

} // namespace vornal::forms
