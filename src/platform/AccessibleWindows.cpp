#include "AccessibleWindows.h"

#include "HintWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace vornal::platform {

namespace {

const char kMarker[] = "vornalAccessibleWindow";

// A hint reads on the accessibility bus as the toolkit's own tooltips do:
// a tool tip named by exactly the text it shows.
class AccessibleHint : public QAccessibleWidget {
public:
    explicit AccessibleHint(HintWindow *hint)
        : QAccessibleWidget(hint, QAccessible::ToolTip)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<HintWindow *>(widget())->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

QAccessibleInterface *windowFactory(const QString & /*key*/, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->isWindow())
        return nullptr;
    if (auto *hint = qobject_cast<HintWindow *>(widget))
        return new AccessibleHint(hint);
    if (widget->property(kMarker).toBool())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

} // namespace

void markAsAccessibleWindow(QWidget *window)
{
    window->setProperty(kMarker, true);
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
