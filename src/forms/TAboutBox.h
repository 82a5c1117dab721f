/*
 * Declares the about window: four labels and a link, with translucency and dragging left to helper
 * objects that callers reach through plain pointers. The pointers start null and m_placed starts
 * false.
 */
#pragma once

#include <QWidget>

namespace vornal::platform {
class BackgroundDrag;
class Translucency;
class TsLabel;
} // namespace vornal::platform

namespace vornal::forms {

class THyperLink;

// "О программе": product name, version, copyright and the author's address.
class TAboutBox : public QWidget {
    Q_OBJECT
public:
    TAboutBox();

    platform::Translucency *translucency() const { return m_translucency; }
    platform::BackgroundDrag *drag() const { return m_drag; }
    THyperLink *hyperLink() const { return HyperLink1; }

    // QWidget's show() and hide() both go through this virtual, so the override sees them too.
    void setVisible(bool visible) override;

private:
    void centreOnScreen();

    platform::TsLabel *sLabel1 = nullptr;
    platform::TsLabel *sLabel2 = nullptr;
    platform::TsLabel *sLabel3 = nullptr;
    platform::TsLabel *sLabel4 = nullptr;
    THyperLink *HyperLink1 = nullptr;
    platform::Translucency *m_translucency = nullptr;
    platform::BackgroundDrag *m_drag = nullptr;
    bool m_placed = false;
};

} // namespace vornal::forms
