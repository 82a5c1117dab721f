#pragma once

#include <QWidget>

namespace vornal::platform {
class BackgroundDrag;
class Translucency;
class SkinnedLabel;
} // namespace vornal::platform

namespace vornal::forms {

class LinkLabel;

// "О программе": product name, version, copyright and the author's address.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    AboutWindow();

    platform::Translucency *translucency() const { return m_translucency; }
    platform::BackgroundDrag *drag() const { return m_drag; }
    LinkLabel *linkLabel() const { return m_linkLabel; }

    void setVisible(bool visible) override;

protected:
    // With the link's focus mark, which lies outside the link.
    void paintEvent(QPaintEvent *event) override;

private:
    // Centres the outer frame in the screen's available area; without a screen it leaves the
    // position alone.
    void centreOnScreen();

    platform::SkinnedLabel *m_productLabel = nullptr;
    platform::SkinnedLabel *m_versionLabel = nullptr;
    platform::SkinnedLabel *m_copyrightLabel = nullptr;
    platform::SkinnedLabel *m_contactLabel = nullptr;
    LinkLabel *m_linkLabel = nullptr;
    platform::Translucency *m_translucency = nullptr;
    platform::BackgroundDrag *m_drag = nullptr;
    // Set before the first centring and never cleared.
    bool m_placed = false;
};

} // namespace vornal::forms
