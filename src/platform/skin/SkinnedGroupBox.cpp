// The skinned group box.
#include "platform/skin/SkinnedGroupBox.h"

namespace vornal::platform {

SkinnedGroupBox::SkinnedGroupBox(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent)
{
    // A group box only groups; focus goes straight to its children.
    setFocusPolicy(Qt::NoFocus);
}

} // namespace vornal::platform
