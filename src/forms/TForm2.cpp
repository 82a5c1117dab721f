/*
 * Sets up HardwareForm for the basic set, then adds a status hint and a hint manager.
 */
#include "TForm2.h"

#include "HintManager.h"
#include "TsLabel.h"

namespace vornal::forms {

TForm2::TForm2(Game &game)
    : HardwareForm(game, HardwareSet::Basic, "Form2", {241, 337}, 346)
{
    statusLabel()->setToolTip(QStringLiteral("Lo"));
    setProperty("showHint", true);
    sHintManager2 = new platform::HintManager(this);
}

} // namespace vornal::forms
