// The additional hardware window ("Дополнительное железо"), the second set.
#include "forms/AdditionalHardwareWindow.h"

#include "platform/hints/HintManager.h"

namespace vornal::forms {

AdditionalHardwareWindow::AdditionalHardwareWindow(Game &game)
    : HardwareWindow(game, HardwareSet::Additional, "Form3", {273, 567}, 345)
{
    setUpHints();
}

void AdditionalHardwareWindow::setUpHints()
{
    setProperty("showHint", true);
    if (platform::HintManager *hints = platform::HintManager::instance())
        hints->setHintHidePause(5000);
}

} // namespace vornal::forms
