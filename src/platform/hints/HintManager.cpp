// When and where a control's hint shows, for the whole application.
#include "platform/hints/HintManager.h"

#include "platform/hints/HintWindow.h"
#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowPlacement.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vornal::platform {

namespace {

// Qt puts a standard tooltip this far below the pointer's hot spot; ours goes as far again below it.
constexpr int kToolTipDrop = 16;
constexpr int kHintDrop = kToolTipDrop + 16;

// A window's switch is a dynamic property, so that any window can carry one.
constexpr const char *kShowHintProperty = "showHint";

std::vector<HintManager *> &managers()
{
    static std::vector<HintManager *> list;
    return list;
}

} // namespace

void setWindowShowsHints(QWidget *window, bool shows)
{
    window->setProperty(kShowHintProperty, shows);
}

bool windowShowsHints(const QWidget *window)
{
    const QVariant shows = window->property(kShowHintProperty);
    return !shows.isValid() || shows.toBool();
}

HintManager::HintManager(const HintSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("sHintManager2"));
    managers().push_back(this);

    for (QTimer *timer : {&m_showTimer, &m_hideTimer, &m_quickTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_showTimer, &QTimer::timeout, this, &HintManager::showPending);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        hideHint();
        m_quick = false;
    });
    connect(&m_quickTimer, &QTimer::timeout, this, [this] { m_quick = false; });

    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

HintManager::~HintManager()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    auto &list = managers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

HintManager *HintManager::instance()
{
    const auto &list = managers();
    return list.empty() ? nullptr : list.back();
}

QString HintManager::currentText() const
{
    return m_showing && m_window ? m_window->text() : QString();
}

QWidget *HintManager::hintControl(QWidget *under)
{
    QWidget *control = under;
    while (control && !control->isEnabled() && !control->isWindow())
        control = control->parentWidget();
    while (control && control->toolTip().isEmpty()) {
        if (control->isWindow())
            return nullptr;
        control = control->parentWidget();
    }
    return control && control->isEnabled() ? control : nullptr;
}

QRect HintManager::placement(QPoint cursor, QSize hintSize, QRect screen)
{
    QPoint topLeft(cursor.x(), cursor.y() + kHintDrop);
    if (topLeft.y() + hintSize.height() > screen.y() + screen.height())
        topLeft.setY(cursor.y() - hintSize.height());
    if (topLeft.x() + hintSize.width() > screen.x() + screen.width())
        topLeft.setX(cursor.x() - hintSize.width());
    // A hint larger than the room on either side still starts on the screen.
    topLeft.setX(std::max(topLeft.x(), screen.x()));
    topLeft.setY(std::max(topLeft.y(), screen.y()));
    return {topLeft, hintSize};
}

void HintManager::pointerMoved(QWidget *under, QPoint globalPos)
{
    m_pointer = globalPos;
    QWidget *control = under && under->window() != m_window.get() ? hintControl(under) : nullptr;
    if (control && !windowShowsHints(control->window()))
        control = nullptr;
    if (control == m_control)
        return;

    if (m_showing) {
        hideHint();
        // Check boxes sit a few pixels apart: crossing the gap should not cost the full pause.
        m_quick = true;
        m_quickTimer.start(m_settings.pause);
    }
    m_showTimer.stop();
    m_control = control;
    if (control)
        m_showTimer.start(m_quick ? m_settings.shortPause : m_settings.pause);
}

void HintManager::cancelHint()
{
    hideHint();
    m_showTimer.stop();
    m_quickTimer.stop();
    m_quick = false;
    m_control = nullptr;
}

void HintManager::showPending()
{
    QWidget *control = m_control;
    if (!control || !control->isVisible() || !windowShowsHints(control->window()))
        return;
    const QString text = control->toolTip();
    if (text.isEmpty())
        return;

    if (!m_window)
        m_window = std::make_unique<HintWindow>();
    // Placed relative to the control's window, not the one with the focus.
    wayland::setPopupOwner(m_window.get(), control);
    QScreen *screen = QGuiApplication::screenAt(m_pointer);
    if (!screen)
        screen = control->screen();
    // Never wider than the screen, whatever the scale: all of the text shows.
    const QRect area = screen ? platform::placement::usableArea(screen) : QRect();
    m_window->setText(text, screen ? area.width() : QWIDGETSIZE_MAX);
    m_window->popUp(
        placement(m_pointer, m_window->size(), screen ? area : QRect(m_pointer, m_window->size())).topLeft());
    m_showing = true;
    m_hideTimer.start(m_settings.hidePause);
    emit hintShown(text);
}

void HintManager::hideHint()
{
    m_hideTimer.stop();
    if (!m_showing)
        return;
    m_showing = false;
    m_window->hide();
    emit hintHidden();
}

void HintManager::pointerAt(QWidget *receiver, QPoint globalPos)
{
    // Events climb the parent chain; the widget under the pointer is the same at every step.
    QWidget *window = receiver->window();
    const QPoint local = window->mapFromGlobal(globalPos);
    QWidget *under = window->childAt(local);
    if (!under && window->rect().contains(local))
        under = window;
    pointerMoved(under, globalPos);
}

bool HintManager::eventFilter(QObject *watched, QEvent *event)
{
    // Only the manager in charge acts, so hints never show twice.
    if (instance() != this)
        return false;

    auto *widget = watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
    switch (event->type()) {
    case QEvent::ToolTip:
        return true;
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (widget && mouse->buttons() == Qt::NoButton)
            pointerAt(widget, mouse->globalPosition().toPoint());
        break;
    }
    case QEvent::Enter:
        // A window moved or shown under a still pointer gets an Enter but no move.
        if (auto *enter = dynamic_cast<QEnterEvent *>(event);
            widget && enter && QGuiApplication::mouseButtons() == Qt::NoButton)
            pointerAt(widget, enter->globalPosition().toPoint());
        break;
    case QEvent::Leave:
        if (widget && widget == m_control)
            pointerMoved(nullptr, m_pointer);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
        cancelHint();
        break;
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        if (widget && m_control && (widget == m_control || widget->isAncestorOf(m_control)))
            cancelHint();
        break;
    default:
        break;
    }
    return false;
}

} // namespace vornal::platform
