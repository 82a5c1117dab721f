// The skinned check box, which tells screen readers its state at once.
#include "platform/skin/SkinnedCheckBox.h"

#include "platform/accessibility/AccessibleWindows.h"

namespace vornal::platform {

SkinnedCheckBox::SkinnedCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{
    setTristate(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QCheckBox::toggled, this, [this](bool checked) {
        // Before the click runs: a pick moves the focus on, and a screen
        // reader must hear "checked" while the box still has it.
        tellCheckedStateNow(this);
        emit checkToggled(checked);
    });
    resize(sizeHint());
}

} // namespace vornal::platform
