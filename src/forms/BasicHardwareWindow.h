#pragma once

#include "forms/HardwareWindow.h"

namespace vornal::platform {
class HintManager;
}

namespace vornal::forms {

// "Основное железо": the basic hardware set.
class BasicHardwareWindow : public HardwareWindow {
    Q_OBJECT
public:
    BasicHardwareWindow(Game &game);

private:
    // Gives every pop-up hint of the program its look and timing.
    platform::HintManager *m_hintManager = nullptr;
};

} // namespace vornal::forms
