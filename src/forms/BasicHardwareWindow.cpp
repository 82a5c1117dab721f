// The basic hardware window ("Основное железо"), the first set, which carries the hint manager.
#include "forms/BasicHardwareWindow.h"

#include "platform/hints/HintManager.h"
#include "platform/skin/SkinnedLabel.h"

namespace vornal::forms {

BasicHardwareWindow::BasicHardwareWindow(Game &game)
    : HardwareWindow(game, HardwareSet::Basic, "Form2", {241, 337}, 346)
{
    statusLabel()->setToolTip(QStringLiteral("Lo"));
    platform::setWindowShowsHints(this, true);
}

} // namespace vornal::forms
