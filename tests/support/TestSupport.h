#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace vornal {
class Game;
namespace forms {
class WindowSet;
}
} // namespace vornal

namespace vornal::test {

// A whole game with its five windows, as main() builds it.
struct App {
    App();
    ~App();
    std::unique_ptr<Game> game;
    std::unique_ptr<forms::WindowSet> windows;
};

// The named child of a window, failing the test if it is missing.
template <typename T>
T *child(QWidget *window, const QString &name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        qFatal("no child %s in %s", qPrintable(name), qPrintable(window->objectName()));
    return found;
}

} // namespace vornal::test
