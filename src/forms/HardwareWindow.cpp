// What both hardware windows share: categories of check boxes, the status line, the picks passed to the game.
#include "forms/HardwareWindow.h"

#include "core/Catalog.h"
#include "core/Game.h"
#include "forms/WindowSet.h"

#include "platform/accessibility/AccessibleWindows.h"
#include "platform/skin/Fonts.h"
#include "platform/skin/SkinManager.h"
#include "platform/skin/SkinnedCheckBox.h"
#include "platform/skin/SkinnedGroupBox.h"
#include "platform/skin/SkinnedLabel.h"
#include "platform/skin/Strings.h"
#include "platform/windowing/BackgroundDrag.h"
#include "platform/windowing/DesktopHints.h"
#include "platform/windowing/Translucency.h"
#include "platform/windowing/WaylandWindows.h"
#include "platform/windowing/WindowPlacement.h"

#include <QEvent>
#include <QTimer>

namespace vornal::forms {

namespace {

using platform::qs;

// The designed layout across the window: the group boxes start at the left
// margin, one category pitch apart with a gap between neighbours, and the
// window is as wide as the row of categories; the status line runs two
// pixels beyond it.
constexpr int kGroupBoxLeft = 8;
constexpr int kGroupBoxGap = 15;
// The last box ends at 8 + 5 pitches - 15, seven pixels short of the client width, so the right
// margin nearly matches the left one of 8.
constexpr int kGroupBoxWidth = catalog::kCategoryPitch - kGroupBoxGap;
constexpr int kClientWidth = kCategoriesPerSet * catalog::kCategoryPitch;
constexpr int kStatusLineWidth = kClientWidth + 2;

// Buttons and group boxes read "&" as a shortcut marker; the texts mean it literally.
QString literalCaption(std::string_view text)
{
    return qs(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

// Builds all child widgets first and registers with the game last. The game is kept by reference
// and used again in the destructor, so it must outlive the window.
HardwareWindow::HardwareWindow(Game &game, HardwareSet set, const char *objectName, QPoint position, int clientHeight)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_game(game)
    , m_set(set)
{
    setObjectName(QLatin1String(objectName));
    setWindowTitle(qs(catalog::setInfo(set).windowCaption));
    setFont(platform::fonts::msSansSerif(11));
    platform::wayland::setDesignedSize(this, {kClientWidth, clientHeight});
    platform::windowSystem::setCaptionButtons(this, platform::windowSystem::CaptionButtons::CloseOnly);
    new platform::WindowPlacement(this, position);

    // Carries the last box made from one category into the next, so that Tab runs through all the
    // products in item order; null only before the first box.
    QWidget *previous = nullptr;
    for (int k = 1; k <= kCategoriesPerSet; ++k) {
        const catalog::CategoryInfo category = catalog::category(set, k);
        auto *box = new platform::SkinnedGroupBox(literalCaption(category.caption), this);
        box->setObjectName(QString::fromStdString(category.groupBoxName));
        // Categories count from 1: the first box starts at x = 8, the third at 8 + 2 pitches.
        box->setGeometry(kGroupBoxLeft + catalog::kCategoryPitch * (k - 1), 32, kGroupBoxWidth, 281);
        m_groupBoxes[static_cast<std::size_t>(k - 1)] = box;

        // Item numbers run on through the whole set instead of restarting in each category. The
        // ranges must together cover 1 to kItemsPerSet: a number left out would keep a null entry
        // in m_checkBoxes, which describeStatus() dereferences.
        for (int n = category.firstItem; n <= category.lastItem; ++n) {
            const catalog::ItemInfo item = catalog::item(set, n);
            auto *check = new platform::SkinnedCheckBox(literalCaption(item.caption), box);
            check->setObjectName(QString::fromStdString(item.checkBoxName));
            check->setToolTip(qs(item.hint));
            // The plain caption, without the doubled "&": describeStatus() reads the names of the
            // picked products back from here.
            check->setAccessibleName(qs(item.caption));
            check->setAccessibleDescription(qs(item.hint));
            // Rows count from 1: row 1 sits at y = 24 and row 10 at 24 + 24 * 9 = 240, ending at
            // 259 within the box's height of 281.
            check->move(8, 24 + 24 * (item.row - 1));
            check->resize(check->sizeHint().width(), 19);
            connect(check, &platform::SkinnedCheckBox::checkToggled, this,
                    [this, n](bool checked) { onCheckBoxToggled(n, checked); });
            if (previous)
                setTabOrder(previous, check);
            previous = check;
            m_checkBoxes[static_cast<std::size_t>(n - 1)] = check;
        }
    }

    m_statusLabel = new platform::SkinnedLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("sLabel1"));
    platform::markAsStatusBar(m_statusLabel);
    m_statusLabel->setAutoSize(false);
    // The group boxes end at 32 + 281 = 313, so the line starts seven pixels below them and ends
    // at 345.
    m_statusLabel->setGeometry(0, 320, kStatusLineWidth, 25);
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setLayoutDirection(Qt::LeftToRight);
    m_statusLabel->setFont(platform::fonts::arialUnicode(13));
    QPalette statusPalette = m_statusLabel->palette();
    statusPalette.setColor(QPalette::WindowText, platform::SkinManager::look().text);
    m_statusLabel->setPalette(statusPalette);
    m_statusLabel->setCaption(QStringLiteral("sLabel1"));
    m_statusLabel->setDragMode(platform::SkinnedLabel::DragMode::Automatic);
    // Reached by Tab after the last product, where it wears the skin's mark.
    m_statusLabel->setFocusPolicy(Qt::TabFocus);
    setTabOrder(previous, m_statusLabel);
    m_statusAnnouncer = new platform::Announcer(this);
    // Needs every check box and the status label in place, since it reads them all.
    describeStatus();

    m_translucency = new platform::Translucency(this, platform::kFadedInLevel);
    m_drag = new platform::BackgroundDrag(this, this);

    // Comes last because the observer methods use the boxes, the label and the announcer.
    m_game.addObserver(this);
}

HardwareWindow::~HardwareWindow()
{
    // Done while the child widgets still exist, as QWidget's destructor deletes them only after
    // this body.
    m_game.removeObserver(this);
}

platform::SkinnedCheckBox *HardwareWindow::checkBox(int n) const
{
    catalog::checkItemNumber(n);
    return m_checkBoxes[static_cast<std::size_t>(n - 1)];
}

platform::SkinnedGroupBox *HardwareWindow::groupBox(int k) const
{
    catalog::checkCategoryNumber(k);
    return m_groupBoxes[static_cast<std::size_t>(k - 1)];
}

int HardwareWindow::firstRowBottom() const
{
    const platform::SkinnedCheckBox *first = checkBox(1);
    // Mapped through the group box to the window: a first item in row 1 of the first category
    // gives 32 + 24 + 19 = 75.
    return first->mapTo(this, QPoint(0, first->height())).y();
}

void HardwareWindow::onCheckBoxToggled(int n, bool checked)
{
    // The box has its new state already; the game follows and runs the pick.
    m_game.setChecked(m_set, n, checked);
}

void HardwareWindow::itemCheckedChanged(HardwareSet set, int n, bool checked)
{
    // Both sets use the same item numbers, so a change in the other set would otherwise land on a
    // box here.
    if (set != m_set)
        return;
    checkBox(n)->setChecked(checked);
    // Follows the box's update because the description is rebuilt from the boxes' checked states.
    describeStatus();
}

void HardwareWindow::itemEnabledChanged(HardwareSet set, int n, bool enabled)
{
    if (set != m_set)
        return;
    platform::SkinnedCheckBox *box = checkBox(n);
    // Moved before Qt would move it along the tab chain, which ends at the
    // status line even while an earlier category is open.
    if (!enabled && focusWidget() == box)
        focusAfterLocking(catalog::categoryOfItem(n))->setFocus(Qt::TabFocusReason);
    box->setEnabled(enabled);
}

QWidget *HardwareWindow::focusAfterLocking(int k) const
{
    for (int step = 1; step < kCategoriesPerSet; ++step) {
        // Tries the other categories in order, wrapping past the last: with five of them, k = 4
        // gives 5, 1, 2, 3. Category k itself is left out, so a box of it that is still enabled
        // cannot get the focus back.
        const catalog::CategoryInfo next = catalog::category(m_set, (k - 1 + step) % kCategoriesPerSet + 1);
        for (int n = next.firstItem; n <= next.lastItem; ++n)
            if (checkBox(n)->isEnabled())
                return checkBox(n);
    }
    return m_statusLabel;
}

void HardwareWindow::describeStatus()
{
    QStringList picked;
    for (int n = 1; n <= kItemsPerSet; ++n)
        if (checkBox(n)->isChecked())
            picked.append(checkBox(n)->accessibleName());
    const QString choice = picked.isEmpty()
        ? QStringLiteral("Ничего не выбрано.")
        : QStringLiteral("Выбрано: ") + picked.join(QStringLiteral(", ")) + QLatin1Char('.');
    // The whole text is rebuilt each time: caption "X" with A and B picked gives "X Выбрано: A,
    // B."
    m_statusLabel->setAccessibleDescription(m_statusLabel->caption() + QLatin1Char(' ') + choice);
}

void HardwareWindow::announceStatus()
{
    // Lowered first, so that other calls already queued find nothing left to say.
    m_statusToAnnounce = false;
    m_statusAnnouncer->announce(m_statusLabel->caption());
}

bool HardwareWindow::event(QEvent *event)
{
    // Said after the reader has told of the window and its focus.
    if (event->type() == QEvent::WindowActivate && m_statusToAnnounce)
        QTimer::singleShot(0, this, [this] {
            if (m_statusToAnnounce)
                announceStatus();
        });
    return QWidget::event(event);
}

void HardwareWindow::windowShowRequested(HardwareSet set)
{
    if (set == m_set)
        showWindow(this);
}

void HardwareWindow::statusChanged(HardwareSet set, std::string_view message)
{
    if (set != m_set)
        return;
    m_statusLabel->setCaption(qs(message));
    describeStatus();
    // An inactive window keeps the flag until event() sees it activated. Two messages in quick
    // succession queue two calls: the first says the newer caption, the second finds the flag
    // down.
    m_statusToAnnounce = true;
    if (isActiveWindow())
        QTimer::singleShot(0, this, [this] {
            if (m_statusToAnnounce)
                announceStatus();
        });
}

} // namespace vornal::forms
