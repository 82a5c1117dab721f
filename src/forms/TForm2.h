#pragma once

#include "HardwareForm.h"

namespace vornal::forms {

// "Основное железо": the basic hardware set.
class TForm2 : public HardwareForm {
    Q_OBJECT
public:
    TForm2(Game &game, WindowSet &windows);
};

} // namespace vornal::forms
