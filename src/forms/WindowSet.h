#pragma once

#include <QList>

class QWidget;

namespace vornal {
class Game;
}

namespace vornal::forms {

class TForm1;
class TForm2;
class TForm3;
class TAboutBox;
class TForm5;

// The program's five windows, each created once, in this order, and kept
// until the end; handlers reach the other windows through these names.
class WindowSet {
public:
    explicit WindowSet(Game &game);
    ~WindowSet();
    WindowSet(const WindowSet &) = delete;
    WindowSet &operator=(const WindowSet &) = delete;

    TForm1 *Form1 = nullptr;
    TForm2 *Form2 = nullptr;
    TForm3 *Form3 = nullptr;
    TAboutBox *AboutBox = nullptr;
    TForm5 *Form5 = nullptr;

    // All five in creation order.
    QList<QWidget *> all() const;
    // The four that hide and return with the main window.
    QList<QWidget *> secondary() const;
};

// Makes a window visible and brings it to the front; never modal, never recreated.
void showWindow(QWidget *window);

} // namespace vornal::forms
