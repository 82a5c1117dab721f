// What the Qt tests share: the game as main() builds it, widgets found by their designed names, and VORNAL_TEST_MAIN,
// which starts every test in the program's own application.
#pragma once

#include "forms/ApplicationStart.h"
#include "forms/WindowSet.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

#include <memory>

namespace vornal {
class Game;
} // namespace vornal

namespace vornal::test {

// A whole game with its five windows, as main() builds it; all five at once
// unless the test asks for the staged start-up.
struct App {
    explicit App(forms::WindowSet::Creation creation = forms::WindowSet::Creation::AllAtOnce);
    ~App();
    std::unique_ptr<Game> game;
    std::unique_ptr<forms::WindowSet> windows;
};

// Runs a Qt Test in an application started the way main() starts it
// (forms::ApplicationStart) rather than QTEST_MAIN's bare one. Use it
// through VORNAL_TEST_MAIN, or from a main() of the test's own.
template<typename TestObject> int execInProgramApplication(int argc, char *argv[], const char *mainSource)
{
    forms::ApplicationStart start;
    QApplication app(argc, argv);
    start.setUpApplication();
    TestObject test;
    QTest::setMainSourcePath(mainSource);
    return QTest::qExec(&test, argc, argv);
}

// The named child of a window, failing the test if it is missing.
template<typename T> T *child(QWidget *window, const QString &name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        qFatal("no child %s in %s", qPrintable(name), qPrintable(window->objectName()));
    return found;
}

// The same by an object name written as a literal; object names are ASCII.
template<typename T> T *child(QWidget *window, const char *name)
{
    return child<T>(window, QString::fromLatin1(name));
}

} // namespace vornal::test

// QTEST_MAIN for every widget test: the application the program itself has.
#define VORNAL_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char *argv[])                                                       \
    {                                                                                      \
        return ::vornal::test::execInProgramApplication<TestObject>(argc, argv, __FILE__); \
    }
