// The skinned check box, which tells screen readers its state at once.
#include "platform/skin/SkinnedCheckBox.h"

#include "platform/accessibility/AccessibleWindows.h"
#include "platform/skin/WlmStyle.h"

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

void SkinnedCheckBox::paintEvent(QPaintEvent *event)
{
    QCheckBox::paintEvent(event);
    const bool shown = WlmStyle::wearsFocusMark(this);
    if (shown != m_markShown) {
        m_markShown = shown;
        if (QWidget *parent = parentWidget())
            parent->update(geometry().adjusted(-4, -4, 4, 4));
    }
}

} // namespace vornal::platform
