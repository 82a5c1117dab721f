#pragma once

#include "HardwareForm.h"

namespace vornal::platform {
class HintManager;
}

namespace vornal::forms {

// "Основное железо": the basic hardware set.
class TForm2 : public HardwareForm {
    Q_OBJECT
public:
    TForm2(Game &game);

private:
    // Gives every pop-up hint of the program its look and timing.
    platform::HintManager *sHintManager2 = nullptr;
};

} // namespace vornal::forms
