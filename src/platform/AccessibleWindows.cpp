#include "AccessibleWindows.h"

#include "HintWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace vornal::platform {

namespace {

const char kMarker[] = "vornalAccessibleWindow";
const char kStatusBarMarker[] = "vornalStatusBar";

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
// a tool tip named by exactly the text it shows.
class AccessibleHint : public ReadOnlyAccessible {
public:
    explicit AccessibleHint(HintWindow *hint)
        : ReadOnlyAccessible(hint, QAccessible::ToolTip)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<HintWindow *>(widget())->text();
        return ReadOnlyAccessible::text(t);
    }
};

// A status line: a status bar named by the text it shows.
class AccessibleStatusBar : public ReadOnlyAccessible {
public:
    explicit AccessibleStatusBar(QLabel *label)
        : ReadOnlyAccessible(label, QAccessible::StatusBar)
    { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel *>(widget())->text();
        return ReadOnlyAccessible::text(t);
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
    if (auto *label = qobject_cast<QLabel *>(widget); label && label->property(kStatusBarMarker).toBool())
        return new AccessibleStatusBar(label);
    if (!widget->isWindow())
        return nullptr;
    if (auto *hint = qobject_cast<HintWindow *>(widget))
        return new AccessibleHint(hint);
    if (widget->property(kMarker).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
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

void markAsAccessibleWindow(QWidget *window)
{
    window->setProperty(kMarker, true);
}

void markAsStatusBar(QLabel *label)
{
    label->setProperty(kStatusBarMarker, true);
    // An interface made before the mark would stay a plain label's.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(label)));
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
