// The program's five windows, each created once and kept until the end, and the main window's handle on them.
#include "forms/WindowSet.h"

#include "core/Game.h"
#include "forms/AboutWindow.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/AppIcon.h"
#include "forms/ApplicationStart.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/HelpWindow.h"
#include "forms/MainWindow.h"

#include "platform/accessibility/AccessibleWindows.h"
#include "platform/hints/HintManager.h"
#include "platform/windowing/DesktopHints.h"
#include "platform/windowing/Stacking.h"
#include "platform/windowing/WindowFade.h"
#include "platform/windowing/WindowPlacement.h"

#include <QEvent>
#include <QTimer>

namespace vornal::forms {

namespace {

// When the main window is never painted (a window manager that keeps it
// unmapped), the rest still comes, this long after the start.
constexpr int kUnpaintedFallbackMs = 1000;

// Every hint of the program rests half a second, a fifth of one when moving
// on from a shown hint, and goes after five.
constexpr platform::HintSettings kHintSettings{.pause = 500, .shortPause = 200, .hidePause = 5000};

} // namespace

// Takes the creation steps once the main window has been painted. Its icons
// come during the fade-in, since minimising it then sends it to the tray:
// one step right after each tick, which leaves the step the whole interval
// before the next tick is due, so the fade keeps its pace. The other windows
// come after the fade-in, one step per turn of the event loop, so the
// player's input gets its turn in between. Owned by the main window: it goes
// with it.
class StartUpStages : public QObject {
public:
    explicit StartUpStages(WindowSet &windows)
        : QObject(windows.mainWindow)
        , m_windows(windows)
    {
        windows.mainWindow->installEventFilter(this);
        m_fallback.setSingleShot(true);
        m_fallback.setInterval(kUnpaintedFallbackMs);
        connect(&m_fallback, &QTimer::timeout, this, &StartUpStages::createTheRest);
        m_fallback.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_windows.mainWindow && event->type() == QEvent::Paint) {
            m_windows.mainWindow->removeEventFilter(this);
            // Queued: by the time it runs the paint has reached the screen.
            QTimer::singleShot(0, this, &StartUpStages::afterFirstPaint);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void afterFirstPaint()
    {
        if (m_begun)
            return;
        platform::WindowFade *fade = m_windows.mainWindow->fade();
        if (!fade->isFadingIn()) {
            createTheRest();
            return;
        }
        m_tick = connect(fade, &platform::WindowFade::fadeInStepped, this,
                         [this] { QTimer::singleShot(0, this, &StartUpStages::iconStep); });
        connect(fade, &platform::WindowFade::fadeInEnded, this, &StartUpStages::createTheRest, Qt::QueuedConnection);
    }

    void iconStep()
    {
        if (m_begun || ending() || !m_windows.iconsPending()) {
            disconnect(m_tick);
            return;
        }
        m_windows.createNext();
    }

    void createTheRest()
    {
        if (m_begun)
            return;
        m_begun = true;
        disconnect(m_tick);
        m_windows.mainWindow->removeEventFilter(this);
        // Stopped, not left to fire: an idle program must not wake up.
        m_fallback.stop();
        step();
    }

    void step()
    {
        if (ending())
            return;
        if (m_windows.createNext())
            QTimer::singleShot(0, this, &StartUpStages::step);
        else
            deleteLater();
    }

    // A program on its way out needs nothing more.
    bool ending() const
    {
        const platform::WindowFade *fade = m_windows.mainWindow->fade();
        return fade->isClosing() || fade->isClosed();
    }

    WindowSet &m_windows;
    QTimer m_fallback;
    QMetaObject::Connection m_tick;
    bool m_begun = false;
};

WindowSet::WindowSet(Game &game, Creation creation)
    : m_game(game)
{
    // The windows are laid out for the application's font and drawn with its
    // attributes: built in any other application they would differ from the
    // player's.
    Q_ASSERT_X(ApplicationStart::isApplicationSetUp(), "WindowSet", "the application is not set up: ApplicationStart");
    platform::installAccessibleWindows();
    mainWindow = new MainWindow(WindowSetAccess(*this));
    if (creation == Creation::AllAtOnce)
        complete();
    else
        new StartUpStages(*this);
}

WindowSet::~WindowSet()
{
    delete helpWindow;
    delete aboutWindow;
    delete additionalWindow;
    delete basicWindow;
    delete mainWindow;
}

bool WindowSet::createNext()
{
    QWidget *created = nullptr;
    switch (m_next) {
    case Step::TrayIconImages:
        // Decoding them wakes Qt's image plugins: a step of its own.
        appIcon();
        break;
    case Step::TrayIcon:
        mainWindow->createTrayIcon([this] { return secondary(); });
        break;
    case Step::WindowIcon:
        mainWindow->createWindowIcon();
        for (QWidget *window : secondary())
            window->setWindowIcon(mainWindow->windowIcon());
        break;
    case Step::BasicWindow:
        created = basicWindow = new BasicHardwareWindow(m_game);
        // The basic window carries it, and its settings hold from then on for every hint.
        m_hintManager = new platform::HintManager(kHintSettings, basicWindow);
        break;
    case Step::AdditionalWindow:
        created = additionalWindow = new AdditionalHardwareWindow(m_game, *m_hintManager);
        placeHardwareWindows();
        break;
    case Step::AboutWindow:
        created = aboutWindow = new AboutWindow;
        break;
    case Step::HelpWindow:
        created = helpWindow = new HelpWindow;
        break;
    case Step::Done:
        return false;
    }
    m_next = static_cast<Step>(static_cast<int>(m_next) + 1);
    if (created) {
        // Each a top-level window of its own: no Qt tool window or
        // transient, which window managers keep above the main window and
        // minimise with it (the tool windows are utility windows by type
        // alone, for their caption buttons), yet out of the taskbar, so the
        // program keeps one taskbar button.
        platform::windowSystem::keepOutOfTaskbar(created);
        // About and Help are dialogs to a screen reader, which then reads their texts on opening.
        const bool dialog = created == aboutWindow || created == helpWindow;
        platform::markAsAccessibleWindow(created, dialog ? QAccessible::Dialog : QAccessible::Window);
        // The program's icon in every title bar and task switcher, not a generic one.
        created->setWindowIcon(mainWindow->windowIcon());
    }
    return true;
}

void WindowSet::placeHardwareWindows()
{
    // A cascade, so that neither shows its picks through the other at
    // another window's place; and the score stays in sight where it can.
    auto *basic = platform::WindowPlacement::of(basicWindow);
    auto *additional = platform::WindowPlacement::of(additionalWindow);
    additional->cascadeFrom(basic, basicWindow->firstRowBottom());
    auto *scoreBox = mainWindow->findChild<QWidget *>(QStringLiteral("sGroupBox1"));
    basic->keepClearOf(scoreBox);
    additional->keepClearOf(scoreBox);
}

void WindowSet::complete()
{
    while (createNext()) { }
}

void WindowSet::createMainWindowIcons()
{
    while (iconsPending())
        createNext();
}

bool WindowSet::isComplete() const
{
    return m_next == Step::Done;
}

QList<QWidget *> WindowSet::all() const
{
    QList<QWidget *> windows = secondary();
    windows.prepend(mainWindow);
    return windows;
}

QList<QWidget *> WindowSet::secondary() const
{
    QList<QWidget *> windows;
    for (QWidget *window : {static_cast<QWidget *>(basicWindow), static_cast<QWidget *>(additionalWindow),
                            static_cast<QWidget *>(aboutWindow), static_cast<QWidget *>(helpWindow)})
        if (window)
            windows.append(window);
    return windows;
}

void WindowSetAccess::observeGame(GameObserver *observer) const
{
    m_set->game().addObserver(observer);
}

void WindowSetAccess::stopObservingGame(GameObserver *observer) const
{
    m_set->game().removeObserver(observer);
}

void showWindow(QWidget *window)
{
    platform::windowSystem::present(window);
}

} // namespace vornal::forms
