#include "AccessibleWindows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace vornal::platform {

namespace {

const char kMarker[] = "vornalAccessibleWindow";

QAccessibleInterface *windowFactory(const QString & /*key*/, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->isWindow() && widget->property(kMarker).toBool())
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
