#include "Game.h"
#include "MainWindow.h"
#include "Version.h"
#include "WindowSet.h"

#include "Fonts.h"
#include "ProcessStart.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    namespace startup = vornal::platform::startup;
    // Before anything else opens a descriptor (see there).
    startup::reopenClosedStandardStreams();
    // From here on a request to terminate ends the program the ordinary way.
    vornal::platform::catchTerminationSignals();
    startup::dropUnusableScaleFactor();
    const startup::DisplayChoice display = startup::chooseDisplay();
    if (!display.usable) {
        std::fprintf(stderr, "%s\n", display.problem.toUtf8().constData());
        return 1;
    }

    // Overlaps the slowest part of the first frame with Qt's own start.
    vornal::platform::fonts::ConfigurationPreload fontConfiguration;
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
    // The menu bar is drawn in the window; without this Qt would first ask
    // the session bus, and wait for it, whether a global menu bar exists.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication app(qtArgc, qtArgv.data());
    QApplication::setApplicationName(QStringLiteral("vornal"));
    QApplication::setApplicationVersion(QLatin1String(vornal::kVersion));
    // Ties the windows to the installed desktop entry; on Wayland it is the app id.
    QApplication::setDesktopFileName(QStringLiteral("org.vornal.Vornal"));
    // Asked to end before any window was shown: there is nothing to fade out.
    if (vornal::platform::terminationSignalReceived())
        return 0;
    // Qt's own texts (context menus, standard buttons) in Russian like the
    // rest; without the translation package they simply stay English.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    // The main window ends the program itself, after its fade-out; hiding it
    // in the tray or closing the last other window must not.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setFont(vornal::platform::fonts::msSansSerif(11));

    fontConfiguration.wait();
    vornal::Game game;
    vornal::forms::WindowSet windows(game, vornal::forms::WindowSet::Creation::AfterFirstFrame);
    QObject::connect(windows.mainWindow, &vornal::forms::MainWindow::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A request to terminate closes the main window the ordinary way: it
    // fades out and the program ends with code 0.
    vornal::platform::TerminationSignals termination;
    QObject::connect(&termination, &vornal::platform::TerminationSignals::terminationRequested, windows.mainWindow,
                     &QWidget::close);
    if (vornal::platform::terminationSignalReceived())
        return 0;
    vornal::forms::showWindow(windows.mainWindow);
    QApplication::exec();
    return 0;
}
