/*
 * Builds a two-state check box sized once to its caption.
 */
#include "TsCheckBox.h"

namespace vornal::platform {

TsCheckBox::TsCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{
    setTristate(false);
    setFocusPolicy(Qt::StrongFocus);
    // toggled also fires when code changes the state, not only on clicks.
    connect(this, &QCheckBox::toggled, this, &TsCheckBox::checkClick);
    resize(sizeHint());
}

} // namespace vornal::platform
