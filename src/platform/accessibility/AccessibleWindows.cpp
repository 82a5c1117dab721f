// What screen readers are told of our windows, roles and state changes.
#include "platform/accessibility/AccessibleWindows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace vornal::platform {

namespace {

const char kMarker[] = "vornalAccessibleWindow";
const char kLabelRole[] = "vornalLabelRole";
const char kReadableText[] = "vornalReadableText";
const char kToolTip[] = "vornalToolTip";
const char kCaret[] = "vornalCaret";

// Something a reader presents but the player cannot change.
class ReadOnlyAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

// A hint reads on the accessibility bus as the toolkit's own tooltips do:
// a tool tip named by exactly the text it shows (its "text" property).
class AccessibleToolTip : public ReadOnlyAccessible {
public:
    explicit AccessibleToolTip(QWidget *window)
        : ReadOnlyAccessible(window, QAccessible::ToolTip)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return widget()->property("text").toString();
        return ReadOnlyAccessible::text(t);
    }
};

// A label in another role (a status bar), named by the text it shows; or
// another widget in that role (a link), named by its accessible name.
class AccessibleLabelAs : public QAccessibleWidget {
public:
    AccessibleLabelAs(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (auto *label = qobject_cast<QLabel *>(widget()); label && t == QAccessible::Name)
            return label->text();
        return QAccessibleWidget::text(t);
    }
};

int caretOf(const QLabel *label)
{
    return label->property(kCaret).toInt();
}

// A label's text as a read-only text view: a caret the arrow keys move line
// by line (see ReadingKeys), and the text to read from it.
class AccessibleReadableText : public ReadOnlyAccessible, public QAccessibleTextInterface {
public:
    explicit AccessibleReadableText(QLabel *label)
        : ReadOnlyAccessible(label, QAccessible::EditableText)
    { }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return ReadOnlyAccessible::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return label()->text();
        return ReadOnlyAccessible::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ReadOnlyAccessible::state();
        s.multiLine = true;
        return s;
    }

    // QAccessibleTextInterface
    void selection(int /*selectionIndex*/, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int /*startOffset*/, int /*endOffset*/) override { }
    void removeSelection(int /*selectionIndex*/) override { }
    void setSelection(int /*selectionIndex*/, int /*startOffset*/, int /*endOffset*/) override { }
    int cursorPosition() const override { return caretOf(label()); }
    void setCursorPosition(int position) override
    {
        label()->setProperty(kCaret, qBound(0, position, characterCount()));
    }
    QString text(int startOffset, int endOffset) const override
    {
        return label()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(label()->text().size()); }
    QRect characterRect(int /*offset*/) const override { return {}; }
    int offsetAtPoint(const QPoint & /*point*/) const override { return -1; }
    void scrollToSubstring(int /*startIndex*/, int /*endIndex*/) override { }
    QString attributes(int /*offset*/, int *startOffset, int *endOffset) const override
    {
        // One run without attributes: the text is all alike.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override
    {
        if (boundaryType != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
        // A line with its line break, as toolkits' text views give it.
        const QString all = label()->text();
        const auto from = qBound(qsizetype(0), qsizetype(offset), all.size());
        const qsizetype start = from == 0 ? 0 : all.lastIndexOf(QLatin1Char('\n'), from - 1) + 1;
        const qsizetype brk = all.indexOf(QLatin1Char('\n'), start);
        const qsizetype end = brk < 0 ? all.size() : brk + 1;
        *startOffset = static_cast<int>(start);
        *endOffset = static_cast<int>(end);
        return all.mid(start, end - start);
    }

private:
    QLabel *label() const { return static_cast<QLabel *>(widget()); }
};

// Up, Down, Home, End, Page Up, Page Down and Ctrl+Home/End move the caret
// of a readable text a line at a time, or to either end; nothing on the
// screen changes.
class ReadingKeys : public QObject {
public:
    explicit ReadingKeys(QLabel *label)
        : QObject(label)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *label = static_cast<QLabel *>(watched);
        const QString text = label->text();
        const auto caret = static_cast<qsizetype>(caretOf(label));
        const qsizetype lineStart = caret == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), caret - 1) + 1;
        const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'), caret);
        const qsizetype lastLineStart = text.lastIndexOf(QLatin1Char('\n')) + 1;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool toEither = key->modifiers() & Qt::ControlModifier;
        qsizetype to = 0;
        switch (key->key()) {
        case Qt::Key_Down:
            to = lineBreak < 0 ? lineStart : lineBreak + 1;
            break;
        case Qt::Key_Up:
            to = lineStart < 2 ? 0 : text.lastIndexOf(QLatin1Char('\n'), lineStart - 2) + 1;
            break;
        case Qt::Key_Home:
            to = toEither ? 0 : lineStart;
            break;
        case Qt::Key_End:
            to = toEither ? lastLineStart : (lineBreak < 0 ? text.size() : lineBreak);
            break;
        case Qt::Key_PageUp:
            to = 0;
            break;
        case Qt::Key_PageDown:
            to = lastLineStart;
            break;
        default:
            return QObject::eventFilter(watched, event);
        }
        if (to == caret)
            return true;
        label->setProperty(kCaret, static_cast<int>(to));
        if (QAccessible::isActive()) {
            QAccessibleTextCursorEvent moved(label, static_cast<int>(to));
            QAccessible::updateAccessibility(&moved);
        }
        return true;
    }
};

QAccessibleInterface *windowFactory(const QString & /*key*/, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // Read out when it appears; it has no text of its own to show.
    if (auto *announcer = qobject_cast<Announcer *>(widget))
        return new ReadOnlyAccessible(announcer, QAccessible::Notification);
    if (auto *label = qobject_cast<QLabel *>(widget); label && label->property(kReadableText).toBool())
        return new AccessibleReadableText(label);
    if (const QVariant role = widget->property(kLabelRole); role.isValid())
        return new AccessibleLabelAs(widget, static_cast<QAccessible::Role>(role.toInt()));
    if (!widget->isWindow())
        return nullptr;
    if (widget->property(kToolTip).toBool())
        return new AccessibleToolTip(widget);
    if (const QVariant role = widget->property(kMarker); role.isValid())
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    return nullptr;
}

// Check boxes whose new state the bus has been told already, ahead of Qt.
QList<QPointer<QObject>> &toldChecked()
{
    static QList<QPointer<QObject>> list;
    return list;
}

// State changes held back while a HeldStateChanges lives.
struct HeldChange {
    QPointer<QObject> object;
    QAccessible::State changed;
};
int g_holding = 0;

QList<HeldChange> &heldChanges()
{
    static QList<HeldChange> list;
    return list;
}

void forwardUpdate(QAccessibleEvent *event);

void dropOrForward(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::StateChanged) {
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        if (changed.checked) {
            QList<QPointer<QObject>> &told = toldChecked();
            told.removeAll(nullptr);
            if (told.removeOne(event->object()))
                return;
        }
        if (g_holding > 0 && event->object()) {
            heldChanges().append({event->object(), changed});
            return;
        }
    }
    forwardUpdate(event);
}

void installUpdateHandler()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installUpdateHandler(dropOrForward);
    }
}

void forwardUpdate(QAccessibleEvent *event)
{
    // Without a handler of ours installed, Qt hands the event to the bus.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(dropOrForward);
}

} // namespace

void tellCheckedStateNow(QWidget *checkBox)
{
    if (!QAccessible::isActive())
        return;
    installUpdateHandler();
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(checkBox, changed);
    dropOrForward(&event);
    // Qt's own word on the same change follows when the click is over; a
    // reader would take it for a repeat and drop both.
    toldChecked().append(checkBox);
}

HeldStateChanges::HeldStateChanges()
{
    installUpdateHandler();
    ++g_holding;
}

HeldStateChanges::~HeldStateChanges()
{
    if (--g_holding > 0)
        return;
    // Told a little later, so that a reader has taken in what was said
    // meanwhile before the flood arrives.
    QTimer::singleShot(kTellHeldAfterMs, [] {
        if (g_holding > 0)
            return;
        const QList<HeldChange> held = std::exchange(heldChanges(), {});
        for (const HeldChange &change : held) {
            if (change.object) {
                QAccessibleStateChangeEvent event(change.object, change.changed);
                forwardUpdate(&event);
            }
        }
    });
}

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void Announcer::announce(const QString &text)
{
    setAccessibleName(text);
    if (!QAccessible::isActive())
        return;
    // Readers speak a notification when it starts showing; it is never drawn.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

namespace {

// An interface made before a mark would stay what it was; Qt makes them
// while widgets are built, whether or not a reader listens.
void forgetInterface(QObject *object)
{
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

} // namespace

void markAsAccessibleWindow(QWidget *window, QAccessible::Role role)
{
    window->setProperty(kMarker, static_cast<int>(role));
    forgetInterface(window);
}

void markAsStatusBar(QLabel *label)
{
    label->setProperty(kLabelRole, static_cast<int>(QAccessible::StatusBar));
    forgetInterface(label);
}

void markAsLink(QWidget *widget)
{
    widget->setProperty(kLabelRole, static_cast<int>(QAccessible::Link));
    forgetInterface(widget);
}

void makeReadableText(QLabel *label)
{
    label->setProperty(kReadableText, true);
    label->setProperty(kCaret, 0);
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(new ReadingKeys(label));
    forgetInterface(label);
}

void markAsToolTip(QWidget *window)
{
    window->setProperty(kToolTip, true);
}

void installAccessibleWindows()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(windowFactory);
    }
}

} // namespace vornal::platform
