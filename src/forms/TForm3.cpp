/*
 * Sets up HardwareForm for the additional set and adjusts the hint timing.
 */
#include "TForm3.h"

#include "HintManager.h"

namespace vornal::forms {

TForm3::TForm3(Game &game)
    : HardwareForm(game, HardwareSet::Additional, "Form3", {273, 567}, 345)
{
    FormCreate();
}

void TForm3::FormCreate()
{
    setProperty("showHint", true);
    // With no hint manager, the pause is skipped.
    if (platform::HintManager *hints = platform::HintManager::instance())
        hints->setHintHidePause(5000);
}

} // namespace vornal::forms
