#pragma once

#include "forms/HardwareWindow.h"

namespace vornal::platform {
class HintManager;
}

namespace vornal::forms {

// "Дополнительное железо": the additional hardware set.
class AdditionalHardwareWindow : public HardwareWindow {
    Q_OBJECT
public:
    // hints: the program's hint manager, whose hide pause the window's creation sets again.
    AdditionalHardwareWindow(Game &game, platform::HintManager &hints);

private:
    void setUpHints(platform::HintManager &hints);
};

} // namespace vornal::forms
