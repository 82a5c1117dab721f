// The additional hardware window ("Дополнительное железо"), the second set.
#include "forms/AdditionalHardwareWindow.h"

#include "platform/hints/HintManager.h"

namespace vornal::forms {

AdditionalHardwareWindow::AdditionalHardwareWindow(Game &game, platform::HintManager &hints)
    : HardwareWindow(game, HardwareSet::Additional, "Form3", {273, 567}, 345)
{
    setUpHints(hints);
}

// Runs after the base constructor has built the check boxes and their tooltips.
void AdditionalHardwareWindow::setUpHints(platform::HintManager &hints)
{
    platform::setWindowShowsHints(this, true);
    // Copied, changed and written back whole, so the shared manager's other settings stay as they
    // were.
    platform::HintSettings settings = hints.settings();
    settings.hidePause = 5000;
    hints.setSettings(settings);
}

} // namespace vornal::forms
