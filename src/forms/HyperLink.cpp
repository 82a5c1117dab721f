/*
 * A label that behaves as a web link: hovering changes the cursor and the underline, and a left
 * click that starts and ends on it emits OnClick and then opens the destination. m_pressed carries
 * the press over to the release. The address reaches m_opener, by default the desktop's URL
 * handler, only if it is http or https and names a host.
 */
#include "HyperLink.h"

#include "Fonts.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace vornal::forms {

THyperLink::THyperLink(QWidget *parent)
    : QLabel(parent)
    , m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setTextFormat(Qt::PlainText);
    QFont f = platform::fonts::arialUnicode(11);
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void THyperLink::setCaption(const QString &caption)
{
    setText(caption);
    // rect() bounds the click area, so it has to follow the new text.
    resize(sizeHint());
}

void THyperLink::setUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void THyperLink::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    setCursor(Qt::PointingHandCursor);
    setUnderline(true);
    emit OnMouseEnter();
}

void THyperLink::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
    setUnderline(false);
    emit OnMouseLeave();
}

void THyperLink::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void THyperLink::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the pressed widget even when the pointer has left it, so dragging
    // off the link cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) {
        emit OnClick();
        openDestination();
    }
}

void THyperLink::openDestination()
{
    // Only a well-formed web address goes out, and never through a shell.
    const QUrl url(m_destination, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    if (m_opener)
        m_opener(url);
}

} // namespace vornal::forms
