// The program: mends the process, starts the application and its windows, runs the event loop.
#include "core/Game.h"
#include "forms/ApplicationStart.h"
#include "forms/MainWindow.h"
#include "forms/WindowSet.h"

#include "platform/process/BusProbe.h"
#include "platform/process/DesktopDpiWatch.h"
#include "platform/process/ErrorOutput.h"
#include "platform/process/ProcessStart.h"
#include "platform/process/TerminationSignals.h"
#include "platform/windowing/LegacyTitle.h"
#include "platform/windowing/WaylandWindows.h"

#include <QApplication>

#include <chrono>
#include <optional>
#include <vector>

int main(int argc, char *argv[])
{
    namespace startup = vornal::platform::startup;
    // Before anything else opens a descriptor (see there).
    startup::reopenClosedStandardStreams();
    // Before the first line: a stderr nobody reads must not stop the program.
    startup::keepErrorOutputFromBlocking();
    startup::surviveBrokenPipes();
    // Before the first thread, and before a limit too low ends in a crash.
    if (const std::optional<QString> problem = startup::makeRoomToRun()) {
        startup::writeErrorLine(problem->toUtf8());
        return 1;
    }
    // Before the first thread starts.
    startup::shareOneHeap();
    // From here on a request to terminate ends the program the ordinary way.
    vornal::platform::catchTerminationSignals();
    // Asked meanwhile: whether the session bus answers at all.
    startup::SessionBusProbe sessionBus;
    const startup::DisplayChoice display = startup::chooseDisplay();
    if (!display.usable) {
        startup::writeErrorLine(display.problem.toUtf8());
        return 1;
    }
    startup::dropUnusableScale(display.xDisplay);

    // The attributes Qt reads while it starts; the font configuration is
    // read meanwhile, overlapping the slowest part of the first frame.
    vornal::forms::ApplicationStart start;
    // The game takes nothing from its command line, not even Qt's own
    // options; it only names the platform plugin when it chose one itself.
    char programName[] = "vornal";
    char platformOption[] = "-platform";
    QByteArray platform = display.platform.toLatin1();
    std::vector<char *> qtArgv{argc > 0 && argv[0] && *argv[0] ? argv[0] : programName};
    if (!platform.isEmpty()) {
        qtArgv.push_back(platformOption);
        qtArgv.push_back(platform.data());
    }
    int qtArgc = static_cast<int>(qtArgv.size());
    qtArgv.push_back(nullptr);
    QApplication app(qtArgc, qtArgv.data());
    start.setUpApplication();
    // The scale rule of dropUnusableScale() for the desktop's changes of DPI.
    startup::DesktopDpiWatch dpiWatch;
    // Before the first window: its title reaches older tools unmangled.
    vornal::platform::windowSystem::keepLegacyTitlesReadable();
    // Asked to end before any window was shown: there is nothing to fade out.
    if (vornal::platform::terminationSignalReceived())
        return 0;

    // Before the first window, whose accessibility updates make Qt ask the
    // bus on this thread without a deadline. A healthy bus has long answered.
    constexpr std::chrono::milliseconds kBusAnswers{1000};
    sessionBus.keepIfAnswering(kBusAnswers);

    vornal::Game game;
    vornal::forms::WindowSet windows(game, vornal::forms::WindowSet::Creation::AfterFirstFrame);
    QObject::connect(
        windows.mainWindow, &vornal::forms::MainWindow::finished, &app,
        [] {
            // The windows still shown: on Wayland not while Qt's plugin
            // still hears of one of their frames (see there).
            vornal::platform::wayland::hideSettled(QApplication::topLevelWidgets());
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
    // A request to terminate closes the main window the ordinary way: it
    // fades out and the program ends with code 0, within the request's
    // deadline or by it, however the close and the teardown after it fare.
    vornal::platform::TerminationSignals termination(vornal::platform::TerminationSignals::Answer::ProgramEnds);
    QObject::connect(&termination, &vornal::platform::TerminationSignals::terminationRequested, windows.mainWindow,
                     &QWidget::close);
    if (vornal::platform::terminationSignalReceived())
        return 0;
    vornal::forms::showWindow(windows.mainWindow);
    QApplication::exec();
    // On Wayland the application cannot be taken down safely (see there).
    vornal::platform::wayland::endHere(0);
    return 0;
}
