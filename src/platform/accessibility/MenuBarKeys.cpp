// Opening a window's menu bar from the keyboard: Alt on its own or F10, and the arrow keys from there.
#include "platform/accessibility/MenuBarKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

namespace vornal::platform {

namespace {

bool isAltKey(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
}

} // namespace

MenuBarKeys::MenuBarKeys(QMenuBar *menuBar)
    : QObject(menuBar)
    , m_menuBar(menuBar)
{
    setObjectName(QStringLiteral("MenuBarKeys"));
    qApp->installEventFilter(this);
    // A command chosen ends the visit; the menus close first.
    connect(menuBar, &QMenuBar::triggered, this,
            [this] { QMetaObject::invokeMethod(this, &MenuBarKeys::restoreFocus, Qt::QueuedConnection); });
}

MenuBarKeys::~MenuBarKeys()
{
    qApp->removeEventFilter(this);
}

void MenuBarKeys::toggle()
{
    if (!m_menuBar || !m_menuBar->isVisible())
        return;
    if (QApplication::focusWidget() == m_menuBar)
        leave();
    else
        enter();
}

void MenuBarKeys::enter()
{
    QWidget *window = m_menuBar->window();
    QWidget *focus = QApplication::focusWidget();
    m_focusBefore = focus && focus->window() == window ? focus : window->focusWidget();
    m_menuBar->setFocus(Qt::MenuBarFocusReason);
    // Highlight the first menu without opening it: the menu bar's own hover
    // path, which also tells screen readers which menu is current.
    const QList<QAction *> actions = m_menuBar->actions();
    if (actions.isEmpty())
        return;
    const QPoint at = m_menuBar->actionGeometry(actions.first()).center();
    QMouseEvent hover(QEvent::MouseMove, at, m_menuBar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    m_toggling = true;
    QCoreApplication::sendEvent(m_menuBar, &hover);
    m_toggling = false;
}

void MenuBarKeys::leave()
{
    // Escape is how the menu bar itself lets go of its highlight.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    m_toggling = true;
    QCoreApplication::sendEvent(m_menuBar, &escape);
    m_toggling = false;
    restoreFocus();
}

void MenuBarKeys::restoreFocus()
{
    if (!m_menuBar)
        return;
    QWidget *window = m_menuBar->window();
    if (window->focusWidget() != m_menuBar)
        return;
    if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->setFocus(Qt::MenuBarFocusReason);
    else
        m_menuBar->clearFocus();
    m_focusBefore = nullptr;
}

bool MenuBarKeys::inMenuBarWindow(QObject *watched) const
{
    // Widgets only: a key reaches the window-system window first, and while
    // a screen reader listens that first delivery is held back and repeated.
    if (!m_menuBar || !watched->isWidgetType())
        return false;
    return static_cast<QWidget *>(watched)->window() == m_menuBar->window();
}

bool MenuBarKeys::enterOpenSubmenu(QMenu *menu, const QKeyEvent *key) const
{
    // A submenu the pointer opened has nothing current, and Qt hands the
    // key on to the menu bar, which moves to the next menu instead.
    const Qt::Key inwards = menu->isRightToLeft() ? Qt::Key_Left : Qt::Key_Right;
    if (key->key() != inwards || key->modifiers() != Qt::NoModifier || menu->activeAction() || !m_menuBar ||
        !qobject_cast<QMenu *>(menu->parentWidget()))
        return false;
    // One of this menu bar's, across the menus' own windows.
    const QWidget *up = menu;
    while (up && up != m_menuBar)
        up = up->parentWidget();
    if (!up)
        return false;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            menu->setActiveAction(action);
            return true;
        }
    }
    return false;
}

bool MenuBarKeys::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Qt's own Alt handling starts here; it stays out of this window.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!m_toggling && isAltKey(key) && inMenuBarWindow(watched))
            return true;
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (auto *menu = qobject_cast<QMenu *>(watched); menu && enterOpenSubmenu(menu, key))
            return true;
        if (m_toggling || !inMenuBarWindow(watched))
            break;
        if (key->isAutoRepeat())
            break;
        if (isAltKey(key)) {
            m_altAlone = true;
        } else if (key->key() == Qt::Key_Escape && watched == m_menuBar) {
            // The menu bar drops its highlight; the focus goes back after that.
            m_altAlone = false;
            QMetaObject::invokeMethod(this, &MenuBarKeys::restoreFocus, Qt::QueuedConnection);
        } else if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
            m_altAlone = false;
            toggle();
            key->accept();
            return true;
        } else {
            m_altAlone = false;
        }
        break;
    }
    case QEvent::KeyRelease: {
        if (m_toggling || !inMenuBarWindow(watched))
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        if (isAltKey(key) && !key->isAutoRepeat() && m_altAlone) {
            m_altAlone = false;
            toggle();
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::WindowDeactivate:
        m_altAlone = false;
        break;
    default:
        break;
    }
    return false;
}

} // namespace vornal::platform
