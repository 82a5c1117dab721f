#include "TForm3.h"

namespace vornal::forms {

TForm3::TForm3(Game &game, WindowSet &windows)
    : HardwareForm(game, windows, HardwareSet::Additional, "Form3", {273, 567}, {840, 345})
{
    FormCreate();
}

void TForm3::FormCreate()
{
}

} // namespace vornal::forms
