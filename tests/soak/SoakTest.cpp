// A long seeded run of player input on the real windows, checked after
// every step against an independent model of the game (SoakModel.h).
//
//   VORNAL_SOAK_ACTIONS          number of actions (default 100000)
//   VORNAL_SOAK_SEED             seed of the action stream (default 20091224;
//                                "clock" takes one from the clock)
//   VORNAL_SOAK_SHRINK_SECONDS   time allowed for shrinking a failure (default 60)

#include "SoakModel.h"

#include "TestSupport.h"

#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include "platform/hints/HintManager.h"
#include "platform/skin/SkinnedCheckBox.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/SkinnedTrackBar.h"
#include "platform/skin/Strings.h"
#include "platform/tray/TrayIcon.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WindowFade.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <bitset>
#include <deque>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;
using namespace vornal;
using namespace soak;
using vornal::test::child;

// QTest carries this type through addColumn and QFETCH as a QVariant, so it needs a metatype. The
// macro has to stand at global scope, which is why it comes before the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<soak::Action>)

namespace {

// splitmix64: the same stream on every platform and standard library.
class Rng {
public:
    explicit Rng(quint64 seed)
        : m_state(seed)
    { }
    // Advances the state by a fixed odd step and returns a mixed copy of it. The state itself is
    // not mixed, so a seed of 0 works as well as another, and the unsigned arithmetic wraps by
    // design.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must be positive, since 0 would divide by zero. Each call uses up one
    // number of the stream, so an added or removed call shifts all later actions of a seed.
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }

private:
    quint64 m_state;
};

// Everything the player can see that the game rules and the window set decide.
struct Snapshot {
    QString score;
    // Items are numbered from 1 and bits from 0, so item n sits in bit n - 1 here and in the
    // enabled set.
    std::array<std::bitset<kItems>, kSets> checked;
    std::array<std::bitset<kItems>, kSets> enabled;
    std::array<QString, kSets> status;
    std::array<int, kWindows> level{};
    std::array<bool, kWindows> visible{};
    bool minimised = false;
    int track = 0;
};

// Puts the model into the same form that Driver::read() gives the real windows. A new Snapshot
// field must be filled here and there and compared in differences(), or a mismatch in it goes
// unseen.
Snapshot expected(const Model &m)
{
    Snapshot s;
    s.score = QString::number(m.score());
    for (int set = 0; set < kSets; ++set) {
        for (int n = 1; n <= kItems; ++n) {
            s.checked[set][n - 1] = m.checked(set, n);
            s.enabled[set][n - 1] = m.enabled(set, n);
        }
        s.status[set] = vornal::platform::qs(m.status(set));
    }
    for (int w = 0; w < kWindows; ++w) {
        s.level[w] = m.level(w);
        s.visible[w] = m.visible(w);
    }
    s.minimised = m.minimised();
    s.track = m.trackPosition();
    return s;
}

// Turns bits back into item numbers: bits 0 and 3 give "1 4". An empty set gives "none", so that a
// message does not end in a blank.
QString itemList(const std::bitset<kItems> &bits)
{
    QStringList items;
    for (int n = 1; n <= kItems; ++n)
        if (bits[n - 1])
            items << QString::number(n);
    return items.isEmpty() ? QStringLiteral("none") : items.join(QLatin1Char(' '));
}

// The text() overloads let the one generic lambda in differences() format each field type. They
// must be declared before it, because argument-dependent lookup would not find them for an int or
// a QString.
QString text(const QString &s)
{
    return s;
}
QString text(int i)
{
    return QString::number(i);
}
// Without this overload a bool would be promoted to int and be reported as 1 or 0.
QString text(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
QString text(const std::bitset<kItems> &bits)
{
    return itemList(bits);
}

// Formats only what differs: this runs after every action.
QStringList differences(const Snapshot &want, const Snapshot &got)
{
    QStringList d;
    // Formatting happens inside the comparison, so matching fields cost no string work. All four
    // texts go into a single arg() call, which replaces them in one pass, so a percent sign in a
    // status text is not taken for a placeholder.
    auto field = [&d](const char *window, const char *name, const auto &w, const auto &g) {
        if (w != g)
            d << QStringLiteral("%1%2: expected %3, got %4")
                     .arg(QLatin1String(window), QLatin1String(name), text(w), text(g));
    };
    field("Form1", ".sLabel1 (score)", want.score, got.score);
    for (int set = 0; set < kSets; ++set) {
        const char *window = kWindowNames[windowOfSet(set)];
        field(window, " checked boxes", want.checked[set], got.checked[set]);
        // Both sides are inverted, so the message lists the disabled boxes, usually the shorter
        // and more telling list. Inverting both does not change whether they differ.
        field(window, " disabled boxes", ~want.enabled[set], ~got.enabled[set]);
        field(window, ".sLabel1 (status)", want.status[set], got.status[set]);
    }
    for (int w = 0; w < kWindows; ++w) {
        field(kWindowNames[w], " level", want.level[w], got.level[w]);
        field(kWindowNames[w], " visible", want.visible[w], got.visible[w]);
    }
    field("Form1", " minimised", want.minimised, got.minimised);
    field("Form1", ".sTrackBar1 position", want.track, got.track);
    return d;
}

// Plays actions on one game with its five windows, the way a player would.
class Driver {
public:
    // Looks up the controls once by object name and keeps plain pointers to them, so the App and
    // its windows must outlive the Driver.
    explicit Driver(test::App &app)
        : m_app(app)
    {
        forms::WindowSet &ws = *app.windows;
        // The list is indexed with the Window enumerators from here on, so its order must agree
        // with them and with kWindowNames.
        m_windows = ws.all();
        // Set 0 lives in Form2 and set 1 in Form3; this order has to agree with windowOfSet(),
        // which check() and perform() rely on.
        QWidget *forms[kSets] = {m_windows[Form2], m_windows[Form3]};
        for (int set = 0; set < kSets; ++set) {
            for (int n = 1; n <= kItems; ++n)
                m_boxes[set][n - 1] =
                    child<platform::SkinnedCheckBox>(forms[set], QStringLiteral("sCheckBox%1").arg(n));
            m_status[set] = child<platform::SkinnedLabel>(forms[set], QStringLiteral("sLabel1"));
        }
        // The main window's score label and the status labels of both forms share the name
        // sLabel1; the parent passed to child() tells them apart.
        m_scoreLabel = child<platform::SkinnedLabel>(ws.mainWindow, QStringLiteral("sLabel1"));
        m_resetButton = child<QPushButton>(ws.mainWindow, QStringLiteral("sBitBtn1"));
        m_helpButton = child<QPushButton>(ws.mainWindow, QStringLiteral("sBitBtn2"));
        m_opacitySlider = child<platform::SkinnedTrackBar>(ws.mainWindow, QStringLiteral("sTrackBar1"));
        for (int i = 0; i < 10; ++i)
            m_commands[i] = child<QAction>(ws.mainWindow, QStringLiteral("N%1").arg(5 + i));
        m_about = child<QAction>(ws.mainWindow, QStringLiteral("N15"));
        // Records each caption as it is set. Resetting passes through several scores within one
        // action, and reading the label afterwards would show just the last of them.
        QObject::connect(m_scoreLabel, &platform::SkinnedLabel::captionChanged,
                         [this](const QString &caption) { m_trail << caption; });
    }

    // The program's start: the main window shown and its fade-in over.
    bool start()
    {
        // A player rests on a name for half a second before its hint shows;
        // the run never rests that long, so hints come at once here, and
        // they come and go between the other actions.
        if (platform::HintManager *hints = m_app.windows->hintManager()) {
            // Works on a copy of the current settings, so that everything but the two pauses stays
            // as the program set it.
            platform::HintSettings settings = hints->settings();
            settings.pause = 0;
            settings.shortPause = 0;
            hints->setSettings(settings);
        }
        m_app.windows->mainWindow->show();
        // The first comparison has to wait for the fade-in, because the model starts with every
        // window at its final level. After five seconds the caller gets false and reports that
        // instead of a list of differences.
        if (!QTest::qWaitFor([this] { return !m_app.windows->mainWindow->fade()->isFadingIn(); }, 5000))
            return false;
        QCoreApplication::processEvents();
        return true;
    }

    // Plays one action and then lets the event loop run. It takes the model as it was before the
    // action: a successful pick disables its category, so the state afterwards would send that
    // very click down the path for disabled boxes.
    void perform(const Action &action, const Model &before)
    {
        // check() compares this list with the captions of a single action, so those of the
        // previous one must go first.
        m_trail.clear();
        forms::MainWindow *mainWindow = m_app.windows->mainWindow;
        using K = Action::Kind;
        switch (action.kind) {
        case K::Click:
        case K::Space: {
            // A hidden window cannot be clicked or typed into at all.
            if (!before.visible(windowOfSet(action.a)))
                break;
            platform::SkinnedCheckBox *box = m_boxes[action.a][action.b - 1];
            // Near the left edge and halfway down, so the point lies on the box whatever the
            // length of its caption.
            const QPoint onBox(6, box->height() / 2);
            if (before.enabled(action.a, action.b)) {
                if (action.kind == K::Click) {
                    QTest::mouseClick(box, Qt::LeftButton, {}, onBox);
                } else {
                    // A player's Space reaches the box that has the focus, so the focus is moved
                    // there first.
                    box->setFocus(Qt::OtherFocusReason);
                    QTest::keyClick(box, Qt::Key_Space);
                }
            } else {
                // Delivered as the platform would, but without QTest's
                // warning about an event nobody took.
                deliverQuietly(box, action.kind == K::Click, onBox);
            }
            break;
        }
        case K::Hover: {
            // Unlike a click, this is sent without asking whether the window is visible. The
            // hand-worked hovering case expects no change even over Form3 while it is closed.
            platform::SkinnedCheckBox *box = m_boxes[action.a][action.b - 1];
            QTest::mouseMove(box, QPoint(6, box->height() / 2));
            break;
        }
        case K::Reset:
            // The model ignores the main window's controls while it is minimised. QTest would
            // still deliver the click to the widget, so the guard is needed here; the other main
            // window actions have it for the same reason.
            if (!before.minimised())
                QTest::mouseClick(m_resetButton, Qt::LeftButton);
            break;
        case K::Command:
            // The ten commands lie in one row, five professions for each set: command(1, 2) is
            // index 7, the action named N12. trigger() fires without a menu being opened.
            if (!before.minimised())
                m_commands[action.a * 5 + action.b]->trigger();
            break;
        case K::Close:
            m_windows[action.a]->close();
            break;
        case K::About:
            if (!before.minimised())
                m_about->trigger();
            break;
        case K::Help:
            if (!before.minimised())
                QTest::mouseClick(m_helpButton, Qt::LeftButton);
            break;
        case K::Minimise:
            mainWindow->showMinimized();
            break;
        case K::ShowNormal:
            mainWindow->showNormal();
            break;
        case K::TrayRestore:
            mainWindow->trayIcon()->showMainWindow();
            break;
        case K::Track:
            if (!before.minimised()) {
                // action.a is a Key value used as an index, so the order here must follow the Key
                // enumerators.
                static constexpr Qt::Key kKeys[] = {Qt::Key_Left,     Qt::Key_Right, Qt::Key_PageUp,
                                                    Qt::Key_PageDown, Qt::Key_Home,  Qt::Key_End};
                m_opacitySlider->setFocus(Qt::OtherFocusReason);
                QTest::keyClick(m_opacitySlider, kKeys[action.a]);
            }
            break;
        }
        // The event loop runs between two inputs of a player.
        QCoreApplication::processEvents();
    }

    // Reads the state back from the live widgets, not from anything the Driver remembers, so that
    // changes the program makes on its own show up as well.
    Snapshot read() const
    {
        Snapshot s;
        s.score = m_scoreLabel->text();
        for (int set = 0; set < kSets; ++set) {
            for (int n = 1; n <= kItems; ++n) {
                const platform::SkinnedCheckBox *box = m_boxes[set][n - 1];
                s.checked[set][n - 1] = box->isChecked();
                // isEnabled() is the effective state: a box inside a disabled container reads as
                // disabled too.
                s.enabled[set][n - 1] = box->isEnabled();
            }
            s.status[set] = m_status[set]->text();
        }
        for (int w = 0; w < kWindows; ++w) {
            s.level[w] = platform::Translucency::of(m_windows[w])->alphaBlendValue();
            // Qt counts a minimised window as visible, and the model does the same: Form1 stays in
            // its list of shown windows while minimised.
            s.visible[w] = m_windows[w]->isVisible();
        }
        s.minimised = m_app.windows->mainWindow->isMinimized();
        s.track = m_opacitySlider->position();
        return s;
    }

    // Differences from the model, including the captions the score passed
    // through and windows that moved although nothing dragged them.
    QStringList check(const Model &model)
    {
        // Must run after both perform() and Model::apply() for the same action, since it compares
        // two states that should have moved by the same step.
        QStringList d = differences(expected(model), read());
        QStringList trail;
        for (const std::string &caption : model.captionTrail())
            trail << QString::fromStdString(caption);
        // Compares order and number as well as values, so a caption set twice or a skipped
        // intermediate sum is reported even when the final score is right.
        if (trail != m_trail)
            d << QStringLiteral("score captions during the action: expected [%1], got [%2]")
                     .arg(trail.join(QLatin1String(", ")), m_trail.join(QLatin1String(", ")));
        for (int w = 0; w < kWindows; ++w) {
            QWidget *window = m_windows[w];
            if (!window->isVisible())
                continue;
            // The position is taken the first time a window is found visible and is kept from then
            // on, also while it is closed. A window that is closed and opened again must therefore
            // come back to the same place.
            if (!m_placed[w])
                m_placed[w] = window->pos();
            else if (*m_placed[w] != window->pos())
                d << QStringLiteral("%1 moved from (%2, %3) to (%4, %5)")
                         .arg(QLatin1String(kWindowNames[w]))
                         .arg(m_placed[w]->x())
                         .arg(m_placed[w]->y())
                         .arg(window->pos().x())
                         .arg(window->pos().y());
        }
        return d;
    }

private:
    // Sends press and release straight to the box through sendEvent(). The box is expected to
    // ignore them; if it reacts, check() finds the changed score, tick or caption.
    static void deliverQuietly(QWidget *box, bool click, QPoint pos)
    {
        if (click) {
            const QPoint global = box->mapToGlobal(pos);
            QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
            // On release the button is already up, so the set of held buttons is empty, while on
            // the press it contains the left button. Handlers tell the two states apart by this.
            QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(box, &release);
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(box, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QApplication::sendEvent(box, &release);
        }
    }

    test::App &m_app;
    QList<QWidget *> m_windows;
    // Indexed by set, then by item number minus 1.
    std::array<std::array<platform::SkinnedCheckBox *, kItems>, kSets> m_boxes{};
    std::array<platform::SkinnedLabel *, kSets> m_status{};
    platform::SkinnedLabel *m_scoreLabel = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_helpButton = nullptr;
    platform::SkinnedTrackBar *m_opacitySlider = nullptr;
    std::array<QAction *, 10> m_commands{};
    QAction *m_about = nullptr;
    // Score captions since the last perform() began, in the order they were set.
    QStringList m_trail;
    // Empty until the window has first been seen visible by check().
    std::array<std::optional<QPoint>, kWindows> m_placed;
};

// The stream of actions. It leans towards boxes the player can actually
// pick, so that games fill up, get reset and fill up again; now and then a
// player who knows the answers clears the game and plays a perfect one, so
// that full scores, and what follows them, come up too.
class ActionStream {
public:
    explicit ActionStream(quint64 seed)
        : m_rng(seed)
    { }

    // Chooses from the model, not from the real windows, so a misbehaving game cannot steer the
    // stream. For the same reason a change to the model's rules can change the actions a seed
    // produces.
    Action next(const Model &m)
    {
        // While planned actions are waiting, the first test already fails and no number is drawn,
        // so a new plan cannot start inside an old one.
        if (m_pending.empty() && m_rng.below(1000) == 0)
            planPerfectGame();
        if (!m_pending.empty()) {
            const Action a = m_pending.front();
            m_pending.pop_front();
            return a;
        }
        // One draw decides the kind of action; each limit minus the one before is its share in
        // thousandths. Clicks get 300, Space 450 - 300 = 150, resets 650 - 570 = 80, and the
        // slider the last 150. Moving a limit gives existing seeds a different run.
        const int r = m_rng.below(1000);
        if (r < 300)
            return pickableBox(m, &Action::click);
        if (r < 450)
            return pickableBox(m, &Action::space);
        if (r < 570)
            return anyBox(&Action::hover);
        if (r < 650)
            return Action::reset();
        if (r < 740)
            return Action::command(m_rng.below(kSets), m_rng.below(5));
        // Form2 plus 0 to 3 covers the four secondary windows, so the stream leaves the main
        // window open.
        if (r < 780)
            return Action::close(static_cast<Window>(Form2 + m_rng.below(4)));
        if (r < 795)
            return Action::about();
        if (r < 810)
            return Action::help();
        // Minimising gets 10 in 1000 and the two ways back 30 together, so a minimised stretch, in
        // which most input is ignored, lasts about 33 actions on average.
        if (r < 820)
            return Action::minimise();
        if (r < 835)
            return Action::showNormal();
        if (r < 850)
            return Action::trayRestore();
        return Action::track(static_cast<Key>(m_rng.below(6)));
    }

private:
    Action anyBox(Action (*make)(int, int)) { return make(m_rng.below(kSets), 1 + m_rng.below(kItems)); }

    Action pickableBox(const Model &m, Action (*make)(int, int))
    {
        // Three draws in ten go to any box at all, including locked boxes and those in closed
        // windows, so that refused input is tested too.
        const int choice = m_rng.below(10);
        if (choice >= 7)
            return anyBox(make);
        // 0..2: one of the best items still open; 3..6: any open item.
        std::vector<std::pair<int, int>> open;
        // Points are looked up for the set's present profession, because the same item differs
        // between them: item 2 is worth 10 to the writer and 2 to the programmer.
        for (int set = 0; set < kSets; ++set)
            for (int n = 1; n <= kItems; ++n)
                if (m.reachable(set, n) && (choice >= 3 || Model::points(set, m.profession(set), n) == 10))
                    open.emplace_back(set, n);
        // Happens when the windows are closed or all categories are taken. It also keeps below()
        // from being called with 0.
        if (open.empty())
            return anyBox(make);
        const auto [set, n] = open[static_cast<std::size_t>(m_rng.below(static_cast<int>(open.size())))];
        return make(set, n);
    }

    void planPerfectGame()
    {
        // The window is restored first because a minimised one ignores presses. Two resets are
        // needed: after picks, the first press clears the ticks but leaves their categories locked
        // and counted, and the second opens them. Replacing the queue loses nothing, as next()
        // calls this with an empty one.
        m_pending = {Action::showNormal(), Action::reset(), Action::reset()};
        std::vector<Action> picks;
        for (int set = 0; set < kSets; ++set) {
            const int profession = m_rng.below(5);
            // The command also opens the set's window, without which the picks would be ignored.
            // Both commands go into the queue before the picks, which are added together at the
            // end.
            m_pending.push_back(Action::command(set, profession));
            for (int n = 1; n <= kItems; ++n)
                if (Model::points(set, profession, n) == 10)
                    picks.push_back(m_rng.below(2) ? Action::click(set, n) : Action::space(set, n));
        }
        // A Fisher-Yates shuffle from the back: each step swaps the last open place with one from
        // 0 to i - 1. It draws from the seeded generator, because std::shuffle may give different
        // orders on different standard libraries. Lists of one or no picks pass through untouched.
        for (std::size_t i = picks.size(); i > 1; --i)
            std::swap(picks[i - 1], picks[static_cast<std::size_t>(m_rng.below(static_cast<int>(i)))]);
        m_pending.insert(m_pending.end(), picks.begin(), picks.end());
    }

    Rng m_rng;
    std::deque<Action> m_pending;
};

struct Failure {
    // Counted from 0, so the failing sequence is index + 1 actions long; messages and listings
    // count from 1.
    std::size_t index; // the action after which the state went wrong
    QStringList differences;
};

struct Replay {
    enum class Outcome { Matched, Failed, OutOfTime } outcome;
    // Has meaning only when the outcome is Failed.
    Failure failure{};
};

// Plays the actions on a fresh game up to the first mismatch, if any.
Replay replay(const std::vector<Action> &actions, const QDeadlineTimer &deadline)
{
    // Asked before the game is built, so that no time goes into windows that would be thrown away.
    if (deadline.hasExpired())
        return {Replay::Outcome::OutOfTime};
    // Each call builds its own game and model, so one attempt leaves nothing in them for the next.
    // The Driver comes after the App it refers to and is thus destroyed before it.
    test::App app;
    Driver driver(app);
    // Counts as a failure at index 0, so callers that cut the sequence after the mismatch keep one
    // action.
    if (!driver.start())
        return {Replay::Outcome::Failed, {0, {QStringLiteral("the fade-in did not end")}}};
    Model model;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // The clock is asked once in 256 actions, first at index 255. A sequence of up to 255
        // actions therefore runs to its end even if the deadline passes meanwhile.
        if ((i & 255) == 255 && deadline.hasExpired())
            return {Replay::Outcome::OutOfTime};
        // The same order as in the long run: copy the old state, advance the model, play the
        // action, compare. The return at the first mismatch leaves out the differences that merely
        // follow from it.
        const Model before = model;
        model.apply(actions[i]);
        driver.perform(actions[i], before);
        if (QStringList d = driver.check(model); !d.isEmpty())
            return {Replay::Outcome::Failed, {i, d}};
    }
    return {Replay::Outcome::Matched};
}

// Delta debugging: drops chunks of the sequence while it still fails,
// cutting it at the first mismatch each time. Stops at the deadline with
// the shortest sequence found so far.
void shrink(std::vector<Action> &actions, Failure &failure, const QDeadlineTimer &deadline)
{
    // Starts by leaving out one half at a time. On entry the sequence must already fail by itself,
    // and each replacement below keeps that true, so stopping at any moment leaves a usable
    // result.
    std::size_t parts = 2;
    while (actions.size() >= 2 && !deadline.hasExpired()) {
        // Rounded up, so that the chunks cover everything: 10 actions in 4 parts give chunks of 3,
        // 3, 3 and 1.
        const std::size_t chunk = (actions.size() + parts - 1) / parts;
        bool reduced = false;
        for (std::size_t start = 0; start < actions.size() && !deadline.hasExpired(); start += chunk) {
            std::vector<Action> candidate(actions.begin(), actions.begin() + static_cast<std::ptrdiff_t>(start));
            const std::size_t end = std::min(actions.size(), start + chunk);
            candidate.insert(candidate.end(), actions.begin() + static_cast<std::ptrdiff_t>(end), actions.end());
            if (candidate.empty())
                continue;
            // An attempt that ran out of time proves nothing and is dropped like a matching one.
            // Any mismatch counts as a failure, so the shortened sequence may end with other
            // differences than the first; failure is updated along with it.
            if (Replay r = replay(candidate, deadline); r.outcome == Replay::Outcome::Failed) {
                candidate.resize(r.failure.index + 1);
                actions = std::move(candidate);
                failure = r.failure;
                // Goes on with nearly the same chunk size, since what is left has become shorter,
                // but with no fewer than two parts.
                parts = std::max<std::size_t>(parts - 1, 2);
                reduced = true;
                // The offsets belong to the old sequence, so the scan has to begin again on the
                // new one.
                break;
            }
        }
        if (!reduced) {
            // With as many parts as actions each chunk is a single action, and none of them could
            // be left out, so the search is finished. Otherwise the chunks are halved: 10 actions
            // are tried in 2, 4, 8 and at last 10 parts.
            if (parts >= actions.size())
                break;
            parts = std::min(actions.size(), parts * 2);
        }
    }
}

// A failing sequence from a fresh game: a short tail of the run first,
// since replaying a long run whole may take longer than shrinking may.
std::optional<std::vector<Action>> reproduce(const std::vector<Action> &played, Failure &failure,
                                             const QDeadlineTimer &deadline, bool &outOfTime)
{
    outOfTime = false;
    // The tail grows eightfold until it covers the run. After 100000 actions the attempts are 64,
    // 512, 4096 and 32768 actions, and then all of them.
    for (std::size_t tail = 64;; tail *= 8) {
        const std::size_t from = tail < played.size() ? played.size() - tail : 0;
        // The tail starts from a new game, not from the state the run had at that point. Model and
        // game both start afresh, so they can still be compared, but the tail may miss what led to
        // the mismatch.
        std::vector<Action> candidate(played.begin() + static_cast<std::ptrdiff_t>(from), played.end());
        const Replay r = replay(candidate, deadline);
        if (r.outcome == Replay::Outcome::Failed) {
            candidate.resize(r.failure.index + 1);
            failure = r.failure;
            return candidate;
        }
        // A longer tail would have no time either. The flag lets the caller tell this apart from a
        // mismatch that does not come back.
        if (r.outcome == Replay::Outcome::OutOfTime) {
            outOfTime = true;
            return std::nullopt;
        }
        // The whole run was replayed and matched, so there is nothing longer to try; outOfTime
        // stays false.
        if (from == 0)
            return std::nullopt;
    }
}

// An unset variable and one that is not a whole number both give the fallback without a message,
// unlike the seed, which longRunMatchesModel() refuses if it cannot be read.
qint64 envNumber(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

// Numbered from first, the number of the first action in its run.
QString listing(const std::vector<Action> &actions, std::size_t first = 1)
{
    QStringList lines;
    for (std::size_t i = 0; i < actions.size(); ++i)
        lines << QStringLiteral("  %1. %2").arg(first + i).arg(QString::fromStdString(actions[i].describe()));
    return lines.join(QLatin1Char('\n'));
}

// The offscreen platform warns on every raise of a window being shown; in a
// long run those warnings would crowd out everything else in the log.
class QuietRaise {
public:
    // A message handler is a plain function without context, so the previous one is kept in a
    // static member. Only one object may exist at a time: a second would store handle() as its own
    // predecessor, and forwarding would then recurse without end.
    QuietRaise() { s_previous = qInstallMessageHandler(&QuietRaise::handle); }
    ~QuietRaise() { qInstallMessageHandler(s_previous); }
    QuietRaise(const QuietRaise &) = delete;
    QuietRaise &operator=(const QuietRaise &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // Drops just this exact warning; all other messages, including the run's own reports, go
        // on to the previous handler.
        if (type == QtWarningMsg && message == QLatin1String("This plugin does not support raise()"))
            return;
        s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

using Items = QList<int>; // 100 * set + item, or 10 * set + category

} // namespace

// Qt Test runs the private slots in the order they are declared, so the model is first checked by
// itself against games worked out by hand, and then used to judge the real windows.
class SoakTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the table for a test by the _data suffix, so the two names must change
    // together.
    void modelFollowsHandWorkedGames_data();
    void modelFollowsHandWorkedGames();
    void modelTrackAndWindows();
    void longRunMatchesModel();
};

void SoakTest::modelFollowsHandWorkedGames_data()
{
    // Names and types of the columns have to match the QFETCH lines of the test, and each row must
    // stream its values in this order.
    QTest::addColumn<std::vector<Action>>("actions");
    QTest::addColumn<int>("score");
    QTest::addColumn<Items>("checked");  // 100 * set + item
    QTest::addColumn<Items>("disabled"); // 10 * set + category
    // Captions set by the last action of the row alone, not by the whole game.
    QTest::addColumn<QStringList>("lastCaptions");

    using A = Action;
    const A writerBasic = A::command(0, 0);
    const A programmerBasic = A::command(0, 4);

    // Expects no caption at all: a press on an untouched game must not set the score label again.
    QTest::newRow("reset at start") << std::vector<A>{A::reset()} << 0 << Items{} << Items{} << QStringList{};
    // Writer, basic item 4 is worth 7.
    QTest::newRow("7-pointer picked") << std::vector<A>{writerBasic, A::click(0, 4)} << 7 << Items{4} << Items{1}
                                      << QStringList{u"7"_s};
    QTest::newRow("7-pointer, one press") << std::vector<A>{writerBasic, A::click(0, 4), A::reset()} << 7 << Items{}
                                          << Items{1} << QStringList{u"0"_s, u"7"_s};
    QTest::newRow("7-pointer, two presses") << std::vector<A>{writerBasic, A::click(0, 4), A::reset(), A::reset()} << 0
                                            << Items{} << Items{} << QStringList{u"0"_s};
    // Writer item 2: 10; programmer item 20: 10.
    QTest::newRow("switch keeps the pick")
        << std::vector<A>{writerBasic, A::click(0, 2), programmerBasic, A::click(0, 20)} << 20 << Items{2, 20}
        << Items{1, 2} << QStringList{u"20"_s};
    // The press re-adds item 2 at the programmer's 2, not the writer's 10.
    QTest::newRow("press counts the new table")
        << std::vector<A>{writerBasic, A::click(0, 2), programmerBasic, A::reset()} << 2 << Items{} << Items{1}
        << QStringList{u"0"_s, u"2"_s};
    // 10 (item 2), press: 10 locked; item 13: 10 more; press: category 1
    // opens, category 2 counts 10 again.
    QTest::newRow("picks between presses")
        << std::vector<A>{writerBasic, A::click(0, 2), A::reset(), A::click(0, 13), A::reset()} << 10 << Items{}
        << Items{2} << QStringList{u"0"_s, u"10"_s};
    // The press sets the score to 0 and then adds the four locked picks one at a time, 10 each.
    // Items 2, 13 and 31 lock categories 1, 2 and 4 of the first set; item 16 of the second locks
    // its category 2, written 12.
    QTest::newRow("running sums") << std::vector<A>{writerBasic,      A::click(0, 2),  A::click(0, 13), A::space(0, 31),
                                                    A::command(1, 1), A::click(1, 16), A::reset()}
                                  << 40 << Items{} << Items{1, 2, 4, 12}
                                  << QStringList{u"0"_s, u"10"_s, u"20"_s, u"30"_s, u"40"_s};
    // Ten picks, one in each of the five categories of both windows.
    QTest::newRow("mixed windows reach 100")
        << std::vector<A>{A::command(0, 3), A::command(1, 2), A::click(0, 8),  A::click(0, 18),
                          A::space(0, 25),  A::click(0, 37),  A::click(0, 43), A::click(1, 7),
                          A::click(1, 11),  A::space(1, 27),  A::click(1, 37), A::click(1, 48)}
        << 100 << Items{8, 18, 25, 37, 43, 107, 111, 127, 137, 148} << Items{1, 2, 3, 4, 5, 11, 12, 13, 14, 15}
        << QStringList{u"100"_s};
    // Programmer's item 10 and the dj's item 35 are worth 10 each; the
    // writer gives item 10 one point and the animator gives item 35 six.
    const std::vector<A> mixed{programmerBasic, A::command(1, 3), A::click(0, 10), A::space(1, 35),
                               writerBasic,     A::command(1, 2), A::reset()};
    QTest::newRow("mixed professions, one press")
        << mixed << 7 << Items{} << Items{1, 14} << QStringList{u"0"_s, u"1"_s, u"7"_s};
    std::vector<A> mixedTwice = mixed;
    mixedTwice.push_back(A::reset());
    QTest::newRow("mixed professions, two presses") << mixedTwice << 0 << Items{} << Items{} << QStringList{u"0"_s};
    QTest::newRow("writer's twin monitors")
        << std::vector<A>{A::command(1, 0), A::click(1, 4)} << 6 << Items{104} << Items{11} << QStringList{u"6"_s};
    QTest::newRow("office's twin printers") << std::vector<A>{A::command(1, 1), A::click(1, 15), A::click(1, 27)} << 13
                                            << Items{115, 127} << Items{12, 13} << QStringList{u"13"_s};
    // Item 3 gives 9 and locks category 1. The later tries at items 4, 3 and 10 are all in that
    // category, 10 being its last item, so the score stays and the last action sets no caption.
    QTest::newRow("locked category takes nothing")
        << std::vector<A>{writerBasic, A::click(0, 3), A::click(0, 4), A::space(0, 3), A::space(0, 10)} << 9 << Items{3}
        << Items{1} << QStringList{};
    // Covers both ways of being hidden: the first click comes before the window was ever opened,
    // the last two actions after it was closed.
    QTest::newRow("hidden window takes nothing")
        << std::vector<A>{A::click(0, 1), writerBasic, A::close(Form2), A::click(0, 2), A::space(0, 3)} << 0 << Items{}
        << Items{} << QStringList{};
    QTest::newRow("closed window resets too")
        << std::vector<A>{writerBasic, A::click(0, 2), A::close(Form2), A::reset()} << 10 << Items{} << Items{1}
        << QStringList{u"0"_s, u"10"_s};
    // Without a tray host the hardware window goes along and comes back with it.
    QTest::newRow("minimised main window takes no press")
        << std::vector<A>{writerBasic,     A::click(0, 2),  A::minimise(),  A::reset(),
                          A::click(0, 11), A::showNormal(), A::click(0, 11)}
        << 16 << Items{2, 11} << Items{1, 2} << QStringList{u"16"_s};
    QTest::newRow("restored main window takes the press")
        << std::vector<A>{writerBasic, A::click(0, 2), A::minimise(), A::trayRestore(), A::reset()} << 10 << Items{}
        << Items{1} << QStringList{u"0"_s, u"10"_s};
    QTest::newRow("hovering changes nothing")
        << std::vector<A>{writerBasic, A::hover(0, 1), A::hover(0, 2), A::hover(1, 5)} << 0 << Items{} << Items{}
        << QStringList{};
}

void SoakTest::modelFollowsHandWorkedGames()
{
    QFETCH(std::vector<Action>, actions);
    QFETCH(int, score);
    QFETCH(Items, checked);
    QFETCH(Items, disabled);
    QFETCH(QStringList, lastCaptions);

    Model m;
    for (const Action &a : actions)
        m.apply(a);
    QCOMPARE(m.score(), score);
    for (int set = 0; set < kSets; ++set) {
        // Walks through all items, not just the listed ones, so a box that is wrongly ticked or
        // locked fails as well.
        for (int n = 1; n <= kItems; ++n) {
            QCOMPARE(m.checked(set, n), checked.contains(100 * set + n));
            // Categories hold ten items each: item 20 gives 19 / 10 + 1 = 2, and item 21 gives 3.
            // For the second set, 10 is added.
            QCOMPARE(m.enabled(set, n), !disabled.contains(10 * set + (n - 1) / 10 + 1));
        }
    }
    QStringList trail;
    for (const std::string &caption : m.captionTrail())
        trail << QString::fromStdString(caption);
    QCOMPARE(trail, lastCaptions);
}

void SoakTest::modelTrackAndWindows()
{
    Model m;
    auto levels = [&m] {
        QList<int> l;
        for (int w = 0; w < kWindows; ++w)
            l << m.level(w);
        return l;
    };
    auto shown = [&m] {
        QStringList s;
        for (int w = 0; w < kWindows; ++w)
            if (m.visible(w))
                s << QLatin1String(kWindowNames[w]);
        return s;
    };
    // The level applies to all five windows from the start, including the four that are not shown
    // yet.
    QCOMPARE(levels(), (QList<int>{240, 240, 240, 240, 240}));
    QCOMPARE(shown(), QStringList{u"Form1"_s});
    // Until a command chooses a profession, the status label still carries its own name as its
    // caption.
    QCOMPARE(m.status(0), std::string("sLabel1"));

    m.apply(Action::track(Key::End));
    QCOMPARE(levels(), (QList<int>{255, 255, 255, 255, 255}));
    // The slider stops at its upper end, so one more step to the right stays at 255.
    m.apply(Action::track(Key::Right));
    QCOMPARE(m.trackPosition(), 255);
    // A page is 16 steps: 255 - 16 = 239.
    m.apply(Action::track(Key::PageDown));
    QCOMPARE(levels(), (QList<int>{239, 239, 239, 239, 239}));
    m.apply(Action::track(Key::Home));
    m.apply(Action::track(Key::Left));
    QCOMPARE(levels(), (QList<int>{0, 0, 0, 0, 0}));
    // From 0, one page and one step: 16 + 1 = 17. This value is needed again below, to show that a
    // minimised window ignores the slider.
    m.apply(Action::track(Key::PageUp));
    m.apply(Action::track(Key::Right));
    QCOMPARE(levels(), (QList<int>{17, 17, 17, 17, 17}));

    m.apply(Action::command(0, 1));
    QCOMPARE(shown(), (QStringList{u"Form1"_s, u"Form2"_s}));
    QCOMPARE(m.status(0), std::string("Сейчас Вы выбираете основное железо для офисного работника!"));
    QCOMPARE(m.status(1), std::string("sLabel1"));
    // Closing the window hides it but keeps the profession and its status text.
    m.apply(Action::close(Form2));
    QCOMPARE(shown(), QStringList{u"Form1"_s});
    QCOMPARE(m.status(0), std::string("Сейчас Вы выбираете основное железо для офисного работника!"));
    m.apply(Action::about());
    m.apply(Action::help());
    m.apply(Action::command(1, 2));
    // The list follows the window numbers, not the order of opening: Form3 was opened last but
    // stands before AboutBox.
    QCOMPARE(shown(), (QStringList{u"Form1"_s, u"Form3"_s, u"AboutBox"_s, u"Form5"_s}));
    QCOMPARE(m.status(1), std::string("Сейчас Вы выбираете дополнительное железо для мультипликатора!"));

    // Nothing of the main window answers while it is minimised.
    m.apply(Action::close(AboutBox));
    m.apply(Action::minimise());
    m.apply(Action::about());
    m.apply(Action::command(0, 4));
    m.apply(Action::track(Key::End));
    // Without a tray host the shown windows go along with it, and come back.
    QCOMPARE(shown(), QStringList{u"Form1"_s});
    // Still 17, not 255: the End key was ignored.
    QCOMPARE(m.trackPosition(), 17);
    QVERIFY(m.minimised());
    m.apply(Action::showNormal());
    QVERIFY(!m.minimised());
    // AboutBox was closed before minimising and stays closed. The About action and the command for
    // Form2 given meanwhile were dropped, not held back until the window returned.
    QCOMPARE(shown(), (QStringList{u"Form1"_s, u"Form3"_s, u"Form5"_s}));
}

void SoakTest::longRunMatchesModel()
{
    constexpr quint64 kDefaultSeed = 20091224;
    const qint64 count = envNumber("VORNAL_SOAK_ACTIONS", 100000);
    // One fixed stream by default, so every run, here and in CI, tests the
    // same sequence and a failure repeats; "clock" explores new ones.
    const QString seedText = qEnvironmentVariable("VORNAL_SOAK_SEED");
    quint64 seed = kDefaultSeed;
    if (seedText == u"clock") {
        seed = static_cast<quint64>(QDateTime::currentMSecsSinceEpoch());
    } else if (!seedText.isEmpty()) {
        bool valid = false;
        seed = seedText.toULongLong(&valid);
        // A mistyped seed would otherwise run some other stream unnoticed.
        if (!valid)
            QFAIL(qPrintable(QStringLiteral("VORNAL_SOAK_SEED=%1 is neither a number nor \"clock\"").arg(seedText)));
    }
    const qint64 shrinkSeconds = envNumber("VORNAL_SOAK_SHRINK_SECONDS", 60);
    // Printed before the game is built, so that the seed is in the log even if the run crashes or
    // hangs.
    qInfo("soak: seed %llu, %lld actions (VORNAL_SOAK_SEED=%llu to repeat)", seed, count, seed);
    const QuietRaise quiet;

    test::App app;
    // Offscreen there is no notification area: the main window minimises
    // like any other, which is what the model expects.
    QVERIFY(!app.windows->mainWindow->trayIcon()->hostAvailable());
    Driver driver(app);
    QVERIFY2(driver.start(), "the fade-in did not end");
    // Hints are counted for the summary and not compared with the model.
    int hints = 0;
    if (platform::HintManager *manager = app.windows->hintManager())
        connect(manager, &platform::HintManager::hintShown, this, [&hints] { ++hints; });

    ActionStream stream(seed);
    qint64 picks = 0;
    qint64 presses = 0;
    qint64 lockingPresses = 0;
    qint64 fullScores = 0;
    Model model;
    // Holds the complete run, because a failure may need actions from far back to show again.
    std::vector<Action> played;
    played.reserve(static_cast<std::size_t>(count));
    QElapsedTimer clock;
    clock.start();
    for (qint64 i = 0; i < count; ++i) {
        // The action is chosen from the state before it, and that state is then copied, since
        // apply() changes the model in place.
        const Action action = stream.next(model);
        played.push_back(action);
        const Model before = model;
        model.apply(action);
        driver.perform(action, before);
        QStringList d = driver.check(model);
        if (d.isEmpty()) {
            // A non-empty trail means that the action changed the score; apart from a reset press,
            // that is a successful pick.
            const bool scored = !model.captionTrail().empty();
            if (action.kind == Action::Kind::Reset && !before.minimised()) {
                ++presses;
                // Points left after a press come from categories that are still locked, as with
                // the 7 that remains after one press on a 7-point pick.
                if (model.score() > 0)
                    ++lockingPresses;
            } else if (scored) {
                ++picks;
                if (model.score() == 100)
                    ++fullScores;
            }
            continue;
        }

        qWarning("soak: seed %llu: mismatch after action %lld, %s:\n  %s", seed, i + 1, action.describe().c_str(),
                 qPrintable(d.join(QLatin1String("\n  "))));
        // One deadline for both reproduce() and shrink(), so time spent on finding a failing
        // sequence is taken from shortening it.
        const QDeadlineTimer deadline(shrinkSeconds * 1000);
        // Describes the original run for now; reproduce() and shrink() replace it with the failure
        // of the sequence they hand back.
        Failure failure{static_cast<std::size_t>(i), d};
        bool outOfTime = false;
        if (std::optional<std::vector<Action>> failing = reproduce(played, failure, deadline, outOfTime)) {
            shrink(*failing, failure, deadline);
            qWarning("soak: seed %llu, %zu of the %lld actions fail from a fresh start%s:\n%s\n"
                     "  differences after the last one:\n  %s",
                     seed, failing->size(), i + 1, deadline.hasExpired() ? " (shrinking ran out of time)" : "",
                     qPrintable(listing(*failing)), qPrintable(failure.differences.join(QLatin1String("\n  "))));
        } else {
            // Keeps the log readable. The numbers remain those of the run: after 1000 actions the
            // listing starts at 1000 - 200 + 1 = 801.
            const std::size_t shown = std::min<std::size_t>(played.size(), 200);
            qWarning("soak: %s; the last %zu actions of the run were:\n%s",
                     outOfTime ? "no shorter failing sequence within the time allowed"
                               : "the mismatch does not come back on a fresh game",
                     shown,
                     qPrintable(listing({played.end() - static_cast<std::ptrdiff_t>(shown), played.end()},
                                        played.size() - shown + 1)));
        }
        QFAIL(qPrintable(QStringLiteral("game differs from the model (seed %1)").arg(seed)));
    }
    // The counts show whether the run got to the rarer states, such as locking presses and full
    // scores; a passing run with zeros there has proved less.
    qInfo("soak: seed %llu, %lld actions matched the model in %.1f s: %lld picks, %lld reset presses "
          "(%lld leaving categories locked), %lld picks reaching 100, %d hints shown",
          seed, count, static_cast<double>(clock.elapsed()) / 1000.0, picks, presses, lockingPresses, fullScores,
          hints);
}

int main(int argc, char *argv[])
{
    // Qt Test stops a test function after five minutes; a long soak needs longer.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
        // Allows five milliseconds for each action on top of the usual five minutes: 100000
        // actions give 800000 ms. The limits keep a small or negative count at five minutes and a
        // huge one within an int.
        const qint64 ms = std::clamp<qint64>(envNumber("VORNAL_SOAK_ACTIONS", 100000) * 5 + 300000, 300000,
                                             std::numeric_limits<int>::max());
        // Must be set before Qt Test starts, and is left alone if the caller has already chosen a
        // limit.
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(ms));
    }
    return test::execInProgramApplication<SoakTest>(argc, argv, __FILE__);
}
#include "SoakTest.moc"
