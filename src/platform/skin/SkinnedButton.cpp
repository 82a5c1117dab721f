// The skinned push button.
#include "platform/skin/SkinnedButton.h"

namespace vornal::platform {

SkinnedButton::SkinnedButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace vornal::platform
