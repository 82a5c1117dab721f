// The skinned group box.
#include "platform/skin/SkinnedGroupBox.h"

#include "platform/skin/WlmStyle.h"

#include <QPainter>

namespace vornal::platform {

SkinnedGroupBox::SkinnedGroupBox(const QString &caption, QWidget *parent)
    : QGroupBox(caption, parent)
{
    // A group box only groups; focus goes straight to its children.
    setFocusPolicy(Qt::NoFocus);
}

void SkinnedGroupBox::paintEvent(QPaintEvent *event)
{
    QGroupBox::paintEvent(event);
    QPainter painter(this);
    WlmStyle::drawChildFocusMarks(&painter, this);
}

} // namespace vornal::platform
