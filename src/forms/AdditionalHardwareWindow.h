#pragma once

#include "forms/HardwareWindow.h"

namespace vornal::forms {

// "Дополнительное железо": the additional hardware set.
class AdditionalHardwareWindow : public HardwareWindow {
    Q_OBJECT
public:
    AdditionalHardwareWindow(Game &game);

private:
    void setUpHints();
};

} // namespace vornal::forms
