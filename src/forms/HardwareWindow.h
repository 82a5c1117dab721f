#pragma once

#include "core/GameObserver.h"
#include "core/Types.h"

#include <QWidget>

#include <array>

namespace vornal {
class Game;
}

namespace vornal::platform {
class Announcer;
class BackgroundDrag;
class Translucency;
class SkinnedCheckBox;
class SkinnedGroupBox;
class SkinnedLabel;
} // namespace vornal::platform

namespace vornal::forms {

// What the two hardware windows have alike: five categories of ten check
// boxes and a status line, mirroring one hardware set of the game.
class HardwareWindow : public QWidget, protected GameObserver {
    Q_OBJECT
public:
    ~HardwareWindow() override;

    HardwareSet hardwareSet() const { return m_set; }
    platform::SkinnedCheckBox *checkBox(int n) const;
    platform::SkinnedGroupBox *groupBox(int k) const;
    platform::SkinnedLabel *statusLabel() const { return m_statusLabel; }
    platform::Translucency *translucency() const { return m_translucency; }
    platform::BackgroundDrag *drag() const { return m_drag; }
    // Where the first row of check boxes ends, from the client area's top.
    int firstRowBottom() const;

    // The click handler shared by all fifty boxes.
    void onCheckBoxToggled(int n, bool checked);

protected:
    // The width follows from the categories; the windows differ in height.
    HardwareWindow(Game &game, HardwareSet set, const char *objectName, QPoint position, int clientHeight);

    void itemCheckedChanged(HardwareSet set, int n, bool checked) override;
    void itemEnabledChanged(HardwareSet set, int n, bool enabled) override;
    void windowShowRequested(HardwareSet set) override;
    void statusChanged(HardwareSet set, std::string_view message) override;

    bool event(QEvent *event) override;

    Game &m_game;

private:
    // Where the focus goes when the category k locks: the first product of
    // the next open category, and once all are locked the status line.
    QWidget *focusAfterLocking(int k) const;
    // For screen readers: whom the player chooses for and what is picked.
    void describeStatus();
    void announceStatus();

    const HardwareSet m_set;
    std::array<platform::SkinnedGroupBox *, kCategoriesPerSet> m_groupBoxes{};
    std::array<platform::SkinnedCheckBox *, kItemsPerSet> m_checkBoxes{};
    platform::SkinnedLabel *m_statusLabel = nullptr;
    platform::Translucency *m_translucency = nullptr;
    platform::BackgroundDrag *m_drag = nullptr;
    platform::Announcer *m_statusAnnouncer = nullptr;
    // A profession command set the status line; said once the window is in front.
    bool m_statusToAnnounce = false;
};

} // namespace vornal::forms
