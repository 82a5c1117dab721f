#include "WindowSet.h"

#include "TAboutBox.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm5.h"

#include "AccessibleWindows.h"
#include "WindowSystem.h"

namespace vornal::forms {

WindowSet::WindowSet(Game &game)
{
    platform::installAccessibleWindows();
    Form1 = new TForm1(game, *this);
    Form2 = new TForm2(game);
    Form3 = new TForm3(game);
    AboutBox = new TAboutBox;
    Form5 = new TForm5;
    for (QWidget *window : secondary())
        platform::markAsAccessibleWindow(window);
}

WindowSet::~WindowSet()
{
    delete Form5;
    delete AboutBox;
    delete Form3;
    delete Form2;
    delete Form1;
}

QList<QWidget *> WindowSet::all() const
{
    return {Form1, Form2, Form3, AboutBox, Form5};
}

QList<QWidget *> WindowSet::secondary() const
{
    return {Form2, Form3, AboutBox, Form5};
}

void showWindow(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    platform::windowSystem::keepReachable(window);
    window->show();
    platform::windowSystem::raise(window);
}

} // namespace vornal::forms
