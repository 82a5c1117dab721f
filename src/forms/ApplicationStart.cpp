// How the game sets Qt up around its windows, before and after the application object exists.
#include "forms/ApplicationStart.h"

#include "Version.h"
#include "platform/windowing/Stacking.h"

#include <QApplication>
#include <QLibraryInfo>

namespace vornal::forms {

namespace {

bool g_applicationSetUp = false;

} // namespace

ApplicationStart::ApplicationStart()
{
    Q_ASSERT_X(!QCoreApplication::instance(), "ApplicationStart", "must come before the QApplication");
    // The menu bar is drawn in the window; without this Qt would first ask
    // the session bus, and wait for it, whether a global menu bar exists,
    // and leave a D-Bus thread running for the rest of the program.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

ApplicationStart::~ApplicationStart()
{
    g_applicationSetUp = false;
}

void ApplicationStart::setUpApplication()
{
    Q_ASSERT_X(qobject_cast<QApplication *>(QCoreApplication::instance()), "ApplicationStart::setUpApplication",
               "needs the QApplication");
    QApplication::setApplicationName(QStringLiteral("vornal"));
    QApplication::setApplicationVersion(QLatin1String(vornal::kVersion));
    // Ties the windows to the installed desktop entry; on Wayland it is the app id.
    QApplication::setDesktopFileName(QStringLiteral("org.vornal.Vornal"));
    // Qt's own texts (context menus, standard buttons) in Russian like the
    // rest; without the translation package they simply stay English.
    if (m_qtTranslator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&m_qtTranslator);
    // The main window ends the program itself, after its fade-out; hiding it
    // in the tray or closing the last other window must not.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::windowSystem::dropFocusConnectionsOfClosedWindows();
    QApplication::setFont(platform::fonts::msSansSerif(11));
    m_fontConfiguration.wait();
    g_applicationSetUp = true;
}

bool ApplicationStart::isApplicationSetUp()
{
    return g_applicationSetUp;
}

} // namespace vornal::forms
