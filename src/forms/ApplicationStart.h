#pragma once

#include "platform/skin/Fonts.h"

#include <QTranslator>

namespace vornal::forms {

// How the game sets Qt up around its windows, in the two halves its
// application object splits that into. main() and every test that builds
// the windows start through this one class, so the tests run the windows in
// the application the player gets:
//
//     forms::ApplicationStart start; // before the QApplication
//     QApplication app(argc, argv);
//     start.setUpApplication();      // right after it
//     forms::WindowSet windows(game, creation);
//
// What the process needs before Qt starts at all (its descriptors, signals,
// scale factor and display) stays in main(): the tests choose their own.
class ApplicationStart {
public:
    // Sets the attributes Qt reads while its application object is
    // constructed, and starts reading the font configuration meanwhile.
    ApplicationStart();
    ~ApplicationStart();
    ApplicationStart(const ApplicationStart &) = delete;
    ApplicationStart &operator=(const ApplicationStart &) = delete;

    // The application's names, Qt's own texts in Russian, when it quits and
    // its font. Returns once the font configuration is read: from then on
    // the windows can be created.
    void setUpApplication();

    // Whether this process's application has been set up so; a window set
    // needs it.
    static bool isApplicationSetUp();

private:
    platform::fonts::ConfigurationPreload m_fontConfiguration;
    QTranslator m_qtTranslator;
};

} // namespace vornal::forms
