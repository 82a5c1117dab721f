#include "TForm5.h"

#include "FrameWatch.h"

#include "Fonts.h"
#include "SkinManager.h"
#include "Translucency.h"
#include "TsLabel.h"
#include "WindowPlacement.h"
#include "WindowSystem.h"

namespace vornal::forms {

namespace {
const QRect kOuter(244, 376, 622, 171);
}

TForm5::TForm5()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Справка"));
    // Outer bounds: Qt puts the frame's corner here, and the client shrinks
    // by the frame once the window manager has drawn it (without one the
    // client keeps the whole size).
    resize(kOuter.size());
    new platform::WindowPlacement(this, kOuter.topLeft());
    // Ordinary, with minimise and maximise, yet the program keeps its one taskbar button.
    platform::windowSystem::keepOutOfTaskbar(this);
    new FrameWatch(this, [this] {
        const QSize frame = frameGeometry().size() - size();
        resize(kOuter.size() - frame);
    });

    sLabel1 = new platform::TsLabel(this);
    sLabel1->setObjectName(QStringLiteral("sLabel1"));
    sLabel1->setFont(platform::fonts::msSansSerif(13));
    QPalette labelPalette = sLabel1->palette();
    labelPalette.setColor(QPalette::WindowText, platform::SkinManager::look().text);
    sLabel1->setPalette(labelPalette);
    sLabel1->setLineHeight(16);
    sLabel1->move(8, 24);
    // The misspellings are the game's own.
    sLabel1->setCaption(QStringLiteral(
        "Эта программа предназначена для того чтобы проверить ваши знания в оборудовании\n"
        "\n"
        "Чтобы узнать ПОЛНУЮ характеристику оборудования, нужно навести курсор на название\n"
        "и подождать немного, выскачит подсказка с полной характеристикой.\n"
        "\n"
        "Чтобы сделать полный сброс балов нужно нажать на кнопку в главном окне 2 раза"));

    m_translucency = new platform::Translucency(this, platform::kFadedInLevel);
}

} // namespace vornal::forms
