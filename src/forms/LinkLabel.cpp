// The About window's link: a label that looks like a web link and opens it, by mouse or keyboard.
#include "forms/LinkLabel.h"

#include "platform/accessibility/AccessibleWindows.h"
#include "platform/skin/Fonts.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/WlmStyle.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vornal::forms {

namespace {

// Drops Qt's messages from the thread that made it, for as long as it lives;
// those of other threads pass on as before.
class QuietThread {
public:
    QuietThread()
    {
        t_quiet = true;
        s_previous = qInstallMessageHandler(&QuietThread::handle);
    }
    ~QuietThread()
    {
        t_quiet = false;
        qInstallMessageHandler(s_previous);
    }
    QuietThread(const QuietThread &) = delete;
    QuietThread &operator=(const QuietThread &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (t_quiet && type != QtFatalMsg)
            return;
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline thread_local bool t_quiet = false;
};

// Hands the address to the desktop's opener without a word on the program's
// streams: the opener, and the browser it starts, would print their
// complaints (no browser, for one) on the descriptors they inherit, and Qt
// warns on its own when it finds no opener. The player sees nothing either way.
bool openOnDesktop(const QUrl &url)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty()) {
        QProcess opener;
        opener.setProgram(xdgOpen);
        opener.setArguments({QString::fromLatin1(url.toEncoded())});
        opener.setStandardInputFile(QProcess::nullDevice());
        opener.setStandardOutputFile(QProcess::nullDevice());
        opener.setStandardErrorFile(QProcess::nullDevice());
        return opener.startDetached();
    }
    // Qt knows other ways to a browser; without one it only warns.
    const QuietThread quiet;
    return QDesktopServices::openUrl(url);
}

} // namespace

// The link as the keyboard and screen readers meet it: Tab reaches it, Enter
// or Space opens it, and readers take it for a link named by its text. It
// lies over the label and draws nothing, so the label looks and takes the
// pointer as it always has; a label holding the focus itself would draw its
// text another way.
class LinkKeys : public QWidget {
public:
    explicit LinkKeys(LinkLabel *link)
        : QWidget(link)
        , m_link(link)
    {
        setObjectName(QStringLiteral("linkKeys"));
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        platform::markAsLink(this);
    }

    QString text() const { return m_link->text(); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            if (!event->isAutoRepeat())
                m_link->activate();
            break;
        default:
            QWidget::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent *event) override
    {
        event->accept();
        update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        event->accept();
        update();
    }
    // Draws nothing: the window draws the mark around the label, where the
    // keys learn whether it shows.
    void paintEvent(QPaintEvent * /*event*/) override
    {
        const bool shown = platform::WlmStyle::wearsFocusMark(this);
        if (shown != m_markShown) {
            m_markShown = shown;
            if (QWidget *window = m_link->parentWidget())
                window->update(m_link->focusMarkRect().toAlignedRect().adjusted(-1, -1, 1, 1));
        }
    }

private:
    LinkLabel *m_link;
    bool m_markShown = false;
};

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
    , m_opener(openOnDesktop)
{
    setTextFormat(Qt::PlainText);
    QFont f = platform::fonts::arialUnicode(11);
    f.setBold(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, platform::SkinManager::look().link);
    setPalette(p);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    m_keys = new LinkKeys(this);
}

bool LinkLabel::wearsFocusMark() const
{
    return platform::WlmStyle::wearsFocusMark(m_keys);
}

QRectF LinkLabel::focusMarkRect() const
{
    // Its width beside the text, two pixels above and below it: the lines
    // of the contact block around the link stay clear.
    constexpr qreal kWidth = platform::WlmStyle::kFocusMarkWidth;
    return QRectF(geometry()).adjusted(-kWidth - 2, -kWidth, kWidth + 2, kWidth);
}

void LinkLabel::setCaption(const QString &caption)
{
    setText(caption);
    m_keys->setAccessibleName(caption);
    resize(sizeHint());
}

void LinkLabel::setUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void LinkLabel::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    setCursor(Qt::PointingHandCursor);
    setUnderline(true);
    emit mouseEntered();
}

void LinkLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
    setUnderline(false);
    emit mouseLeft();
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        activate();
}

void LinkLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    m_keys->setGeometry(rect());
}

void LinkLabel::activate()
{
    emit clicked();
    openDestination();
}

void LinkLabel::openDestination()
{
    // Only a well-formed web address goes out, and never through a shell.
    const QUrl url(m_destination, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    // A double-click is two clicks to Qt but one request to the player:
    // a second browser window would answer it.
    constexpr qint64 kSameActivationMs = 500;
    if (m_sinceOpened.isValid() && m_sinceOpened.elapsed() < kSameActivationMs)
        return;
    m_sinceOpened.start();
    if (m_opener)
        m_opener(url);
}

} // namespace vornal::forms
