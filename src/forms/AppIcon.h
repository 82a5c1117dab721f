#pragma once

#include <QIcon>

namespace vornal::forms {

// The program's own icon in every size, for the tray and the desktop.
QIcon appIcon();
// The sizes a window's title bar and task switcher can use at that scale.
QIcon appWindowIcon(qreal devicePixelRatio);

} // namespace vornal::forms
