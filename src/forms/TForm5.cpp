#include "TForm5.h"

#include "WindowSet.h"

#include "Fonts.h"
#include "Translucency.h"
#include "TsLabel.h"
#include "WlmStyle.h"

namespace vornal::forms {

TForm5::TForm5(WindowSet &windows)
    : QWidget(nullptr, Qt::Window)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Справка"));
    move(244, 376);
    resize(622, 171);

    sLabel1 = new platform::TsLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setFont(platform::fonts::msSansSerif(13));
    QPalette labelPalette = sLabel1->palette();
    labelPalette.setColor(QPalette::WindowText, platform::WlmStyle::textColor());
    sLabel1->setPalette(labelPalette);
    sLabel1->move(8, 24);
    // The misspellings are the game's own.
    sLabel1->setCaption(QStringLiteral(
        "Эта программа предназначена для того чтобы проверить ваши знания в оборудовании\n"
        "\n"
        "Чтобы узнать ПОЛНУЮ характеристику оборудования, нужно навести курсор на название\n"
        "и подождать немного, выскачит подсказка с полной характеристикой.\n"
        "\n"
        "Чтобы сделать полный сброс балов нужно нажать на кнопку в главном окне 2 раза"));

    m_translucency = new platform::Translucency(this, 240);
}

} // namespace vornal::forms
