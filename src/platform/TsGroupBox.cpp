#include "TsGroupBox.h"

#include "SkinnedControl.h"

namespace vornal::platform {

TsGroupBox::TsGroupBox(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent)
{
    setSkinSection(this, QStringLiteral("GROUPBOX"));
    // A group box only groups; focus goes straight to its children.
    setFocusPolicy(Qt::NoFocus);
}

} // namespace vornal::platform
