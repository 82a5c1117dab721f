#include "WindowSet.h"

#include "AppIcon.h"
#include "Game.h"
#include "TAboutBox.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm5.h"

#include "AccessibleWindows.h"
#include "WindowFade.h"
#include "WindowSystem.h"

#include <QEvent>
#include <QTimer>

namespace vornal::forms {

namespace {

// When the main window is never painted (a window manager that keeps it
// unmapped), the rest still comes, this long after the start.
constexpr int kUnpaintedFallbackMs = 1000;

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
        : QObject(windows.Form1)
        , m_windows(windows)
    {
        windows.Form1->installEventFilter(this);
        m_fallback.setSingleShot(true);
        m_fallback.setInterval(kUnpaintedFallbackMs);
        connect(&m_fallback, &QTimer::timeout, this, &StartUpStages::createTheRest);
        m_fallback.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_windows.Form1 && event->type() == QEvent::Paint) {
            m_windows.Form1->removeEventFilter(this);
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
        platform::WindowFade *fade = m_windows.Form1->fade();
        if (!fade->isFadingIn()) {
            createTheRest();
            return;
        }
        m_tick = connect(fade, &platform::WindowFade::fadeInStepped, this, [this] {
            QTimer::singleShot(0, this, &StartUpStages::iconStep);
        });
        connect(fade, &platform::WindowFade::fadeInEnded, this, &StartUpStages::createTheRest,
                Qt::QueuedConnection);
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
        m_windows.Form1->removeEventFilter(this);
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
        const platform::WindowFade *fade = m_windows.Form1->fade();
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
    platform::installAccessibleWindows();
    Form1 = new TForm1(WindowSetAccess(*this));
    if (creation == Creation::AllAtOnce)
        complete();
    else
        new StartUpStages(*this);
}

WindowSet::~WindowSet()
{
    delete Form5;
    delete AboutBox;
    delete Form3;
    delete Form2;
    delete Form1;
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
        Form1->createTrayIcon([this] { return secondary(); });
        break;
    case Step::WindowIcon:
        Form1->createWindowIcon();
        for (QWidget *window : secondary())
            window->setWindowIcon(Form1->windowIcon());
        break;
    case Step::Form2:
        created = Form2 = new TForm2(m_game);
        break;
    case Step::Form3:
        created = Form3 = new TForm3(m_game);
        break;
    case Step::AboutBox:
        created = AboutBox = new TAboutBox;
        break;
    case Step::Form5:
        created = Form5 = new TForm5;
        break;
    case Step::Done:
        return false;
    }
    m_next = static_cast<Step>(static_cast<int>(m_next) + 1);
    if (created) {
        platform::markAsAccessibleWindow(created);
        // The program's icon in every title bar and task switcher, not a generic one.
        created->setWindowIcon(Form1->windowIcon());
    }
    return true;
}

void WindowSet::complete()
{
    while (createNext()) {
    }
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
    windows.prepend(Form1);
    return windows;
}

QList<QWidget *> WindowSet::secondary() const
{
    QList<QWidget *> windows;
    for (QWidget *window : {static_cast<QWidget *>(Form2), static_cast<QWidget *>(Form3),
                            static_cast<QWidget *>(AboutBox), static_cast<QWidget *>(Form5)})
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
