// The skinned label.
#include "platform/skin/SkinnedLabel.h"

#include "platform/skin/WlmStyle.h"
#include "platform/windowing/Closing.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>

namespace vornal::platform {

namespace {

void runDragNothingAccepts(SkinnedLabel *label)
{
    // The platform's drag loop ends only on the release of a button still
    // held, so it starts once the press has been handled and only if the
    // button is down yet; a click already over never enters it.
    QTimer::singleShot(0, label, [label] {
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || windowSystem::isClosing())
            return;
        auto *drag = new QDrag(label);
        drag->setMimeData(new QMimeData);
        const windowSystem::RunningDrag running;
        drag->exec(Qt::MoveAction);
    });
}

} // namespace

SkinnedLabel::SkinnedLabel(QWidget *parent)
    : SkinnedLabel(QString(), parent)
{ }

SkinnedLabel::SkinnedLabel(const QString &caption, QWidget *parent)
    : QLabel(parent)
    , m_dragRunner(runDragNothingAccepts)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    setCaption(caption);
}

void SkinnedLabel::setCaption(const QString &caption)
{
    if (caption == text() && !caption.isEmpty())
        return;
    setText(caption);
    if (m_autoSize)
        resize(sizeHint());
    emit captionChanged(caption);
}

void SkinnedLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    if (on)
        resize(sizeHint());
}

void SkinnedLabel::setLineHeight(int pixels)
{
    m_lineHeight = qMax(0, pixels);
    updateGeometry();
    update();
    if (m_autoSize)
        resize(sizeHint());
}

QSize SkinnedLabel::pitchedSize(QSize natural) const
{
    if (m_lineHeight == 0)
        return natural;
    const int lines = static_cast<int>(text().count(QLatin1Char('\n'))) + 1;
    const int chrome = 2 * (margin() + frameWidth());
    return {natural.width(), lines * m_lineHeight + chrome};
}

QSize SkinnedLabel::sizeHint() const
{
    return pitchedSize(QLabel::sizeHint());
}

QSize SkinnedLabel::minimumSizeHint() const
{
    return pitchedSize(QLabel::minimumSizeHint());
}

void SkinnedLabel::mousePressEvent(QMouseEvent *event)
{
    if (m_dragMode == DragMode::Automatic && event->button() == Qt::LeftButton) {
        event->accept();
        // The drag's loop would hold a closing program up until the release.
        if (m_dragRunner && !windowSystem::isClosing())
            m_dragRunner(this);
        return;
    }
    QLabel::mousePressEvent(event);
}

void SkinnedLabel::paintEvent(QPaintEvent *event)
{
    paintText(event);
    // A label that Tab reaches (a status line) wears the skin's mark
    // around its text, clear of it.
    if (focusPolicy() != Qt::NoFocus && WlmStyle::wearsFocusMark(this)) {
        QPainter painter(this);
        const QRect text = style()->itemTextRect(fontMetrics(), contentsRect(), int(alignment()), true, caption());
        WlmStyle::drawFocusMark(&painter, QRectF(text.adjusted(-5, -3, 5, 3)).intersected(QRectF(rect())));
    }
}

void SkinnedLabel::paintText(QPaintEvent *event)
{
    if (m_lineHeight == 0) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    // A taller line keeps its extra room above the text, as fonts with a
    // large internal leading do.
    const QStringList lines = text().split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QRect line(area.left(), area.top() + i * m_lineHeight, area.width(), m_lineHeight);
        style()->drawItemText(&painter, line, int(horizontal | Qt::AlignBottom), palette(), isEnabled(), lines.at(i),
                              foregroundRole());
    }
}

} // namespace vornal::platform
