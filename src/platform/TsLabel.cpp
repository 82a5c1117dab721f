/*
 * Shows a plain-text caption at the top left and, while auto size is on, resizes itself to each
 * new one.
 */
#include "TsLabel.h"

namespace vornal::platform {

TsLabel::TsLabel(QWidget *parent)
    : TsLabel(QString(), parent)
{
}

TsLabel::TsLabel(const QString &caption, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    setCaption(caption);
}

void TsLabel::setCaption(const QString &caption)
{
    // Empty passes even when unchanged, so a label built without a caption still gets its size.
    if (caption == text() && !caption.isEmpty())
        return;
    setText(caption);
    if (m_autoSize)
        resize(sizeHint());
    emit captionChanged(caption);
}

void TsLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        resize(sizeHint());
}

} // namespace vornal::platform
