// The game's own windows, built as main() builds them, on Qt's offscreen
// platform: what one reset press or one pick costs including every widget
// update it causes, painting included.

#include "core/Game.h"
#include "forms/AdditionalHardwareWindow.h"
#include "forms/ApplicationStart.h"
#include "forms/BasicHardwareWindow.h"
#include "forms/HardwareWindow.h"
#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include "platform/skin/SkinnedCheckBox.h"
#include "platform/skin/SkinnedTrackBar.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WaylandWindows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vornal;

namespace {

// Counts the paint events the windows receive.
class PaintCounter : public QObject {
public:
    long count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

struct Session {
    Game game;
    std::unique_ptr<forms::WindowSet> windows;
    PaintCounter paints;
};

Session *g_session = nullptr;

void spinEventLoop(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Everything posted so far handled: updates become paints.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QList<QWidget *> playWindows()
{
    forms::WindowSet &w = *g_session->windows;
    return {w.mainWindow, w.basicWindow, w.additionalWindow};
}

void showPlayWindows(bool shown)
{
    // Google Benchmark calls a case several times; only a change costs a wait.
    static bool current = false;
    if (shown == current)
        return;
    current = shown;
    for (QWidget *window : playWindows()) {
        if (shown)
            forms::showWindow(window);
        else
            window->hide();
    }
    // Lets the fade-in finish too, so no timer ticks into the timing.
    spinEventLoop(shown ? 400 : 50);
}

QAbstractButton *resetButton()
{
    return g_session->windows->mainWindow->findChild<QAbstractButton *>(QStringLiteral("sBitBtn1"));
}

forms::HardwareWindow *formOf(int category)
{
    forms::WindowSet &w = *g_session->windows;
    return category < kCategoriesPerSet ? static_cast<forms::HardwareWindow *>(w.basicWindow) : w.additionalWindow;
}

// Clears the game with two presses, then picks one item in every category
// by clicking its check box, the way the player does.
void pickAllTen()
{
    resetButton()->click();
    resetButton()->click();
    for (int c = 0; c < 2 * kCategoriesPerSet; ++c)
        formOf(c)->checkBox(kItemsPerCategory * (c % kCategoriesPerSet) + 1 + c)->click();
    settle();
}

// Arguments: shown (the main and both hardware windows on screen) and paint
// (the timing includes handling the updates, that is painting every changed
// control). A fixed count of iterations: each needs a fresh game set up with
// the clock paused, which costs more than the press itself.
void BM_ResetPressWindows(benchmark::State &state)
{
    const bool shown = state.range(0) != 0;
    const bool paint = state.range(1) != 0;
    showPlayWindows(shown);
    long paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pickAllTen();
        const long before = g_session->paints.count;
        state.ResumeTiming();

        resetButton()->click();
        if (paint)
            settle();

        state.PauseTiming();
        paints += g_session->paints.count - before;
        state.ResumeTiming();
    }
    state.counters["paints"] = benchmark::Counter(double(paints), benchmark::Counter::kAvgIterations);
    state.counters["score"] = g_session->game.score();
}
BENCHMARK(BM_ResetPressWindows)
    ->ArgNames({"shown", "paint"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(50)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// One click on a check box: the pick, the score and ten boxes greyed out.
void BM_PickWindows(benchmark::State &state)
{
    const bool shown = state.range(0) != 0;
    const bool paint = state.range(1) != 0;
    showPlayWindows(shown);
    platform::SkinnedCheckBox *box = g_session->windows->basicWindow->checkBox(13);
    long paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetButton()->click();
        resetButton()->click();
        settle();
        const long before = g_session->paints.count;
        state.ResumeTiming();

        box->click();
        if (paint)
            settle();

        state.PauseTiming();
        paints += g_session->paints.count - before;
        state.ResumeTiming();
    }
    state.counters["paints"] = benchmark::Counter(double(paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PickWindows)
    ->ArgNames({"shown", "paint"})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// Where the program paints the translucency level itself (Wayland), what
// one level costs: each window painted at the new level and handed to the
// compositor, as the compositor's next frame asks for it. The time that
// counts is the program's CPU time: waiting for that frame costs none.
bool paintedTranslucency(benchmark::State &state)
{
    if (platform::wayland::paintsTranslucency())
        return true;
    state.SkipWithError("only where the program paints translucency (QT_QPA_PLATFORM=wayland)");
    return false;
}

// Counts the frames the windows draw: each update request a window gets
// is handled by painting what changed and handing it on. A window may
// draw without any paint event: a level change alone draws its last picture.
class WindowPaints : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

QList<QWidget *> allFiveShown()
{
    static bool shown = false;
    QList<QWidget *> windows = g_session->windows->all();
    if (!shown) {
        shown = true;
        for (QWidget *window : windows)
            forms::showWindow(window);
        spinEventLoop(400);
    }
    return windows;
}

// Runs the event loop until that many windows have painted, or a while.
void untilPainted(const WindowPaints &paints, int windows)
{
    QElapsedTimer clock;
    clock.start();
    while (paints.count < windows && clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

constexpr int kFrameMs = 17;

// One tick of the fade-in: the main window at its next level.
void BM_PaintedFadeStep(benchmark::State &state)
{
    if (!paintedTranslucency(state))
        return;
    allFiveShown();
    forms::MainWindow *main = g_session->windows->mainWindow;
    WindowPaints paints;
    QCoreApplication::instance()->installEventFilter(&paints);
    quint8 level = 100;
    for (auto _ : state) {
        state.PauseTiming();
        spinEventLoop(kFrameMs);
        level = static_cast<quint8>(level == 100 ? 105 : 100);
        paints.count = 0;
        state.ResumeTiming();

        main->translucency()->setAlphaBlendValue(level);
        untilPainted(paints, 1);
    }
    QCoreApplication::instance()->removeEventFilter(&paints);
}
BENCHMARK(BM_PaintedFadeStep)->Iterations(40)->Unit(benchmark::kMicrosecond);

// One step of the track bar by the player, with all five windows shown:
// each takes the level and is painted at it.
void BM_PaintedTrackBarMove(benchmark::State &state)
{
    if (!paintedTranslucency(state))
        return;
    const QList<QWidget *> windows = allFiveShown();
    forms::MainWindow *main = g_session->windows->mainWindow;
    auto *slider = main->findChild<platform::SkinnedTrackBar *>(QStringLiteral("sTrackBar1"));
    WindowPaints paints;
    QCoreApplication::instance()->installEventFilter(&paints);
    int position = 200;
    for (auto _ : state) {
        state.PauseTiming();
        spinEventLoop(kFrameMs);
        position = position == 200 ? 201 : 200;
        paints.count = 0;
        state.ResumeTiming();

        slider->setPosition(position);
        main->onOpacityChanged();
        untilPainted(paints, static_cast<int>(windows.size()));
    }
    QCoreApplication::instance()->removeEventFilter(&paints);
    state.counters["windows painted"] = paints.count;
}
BENCHMARK(BM_PaintedTrackBarMove)->Iterations(40)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As main() starts, so the windows lay out and paint the same.
    forms::ApplicationStart start;
    QApplication app(argc, argv);
    start.setUpApplication();

    Session session;
    session.windows = std::make_unique<forms::WindowSet>(session.game);
    app.installEventFilter(&session.paints);
    g_session = &session;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_session = nullptr;
    return 0;
}
