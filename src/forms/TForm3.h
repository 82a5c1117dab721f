#pragma once

#include "HardwareForm.h"

namespace vornal::forms {

// "Дополнительное железо": the additional hardware set.
class TForm3 : public HardwareForm {
    Q_OBJECT
public:
    TForm3(Game &game);

private:
    void FormCreate();
};

} // namespace vornal::forms
