#pragma once

#include "forms/HardwareWindow.h"

namespace vornal::forms {

// "Основное железо": the basic hardware set. The window set gives it the
// program's hint manager as a child.
class BasicHardwareWindow : public HardwareWindow {
    Q_OBJECT
public:
    BasicHardwareWindow(Game &game);
};

} // namespace vornal::forms
