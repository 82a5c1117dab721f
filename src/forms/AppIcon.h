#pragma once

#include <QIcon>

namespace vornal::forms {

// The program's own icon, used for the windows and the tray.
QIcon appIcon();

} // namespace vornal::forms
