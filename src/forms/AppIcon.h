#pragma once

#include <QIcon>

namespace vornal::forms {

// The tray's icon: the sizes a panel can show at the largest scale of the
// screens, made once.
QIcon appIcon();
// The sizes a window's title bar and task switcher can use at that scale.
QIcon appWindowIcon(qreal devicePixelRatio);

} // namespace vornal::forms
