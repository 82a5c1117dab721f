#include "TsBitBtn.h"

#include "SkinnedControl.h"

namespace vornal::platform {

TsBitBtn::TsBitBtn(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setSkinSection(this, QStringLiteral("BUTTON"));
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace vornal::platform
