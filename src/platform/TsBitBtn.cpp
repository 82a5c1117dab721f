/*
 * Builds a push button that a dialog never makes its default by itself.
 */
#include "TsBitBtn.h"

namespace vornal::platform {

TsBitBtn::TsBitBtn(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

} // namespace vornal::platform
