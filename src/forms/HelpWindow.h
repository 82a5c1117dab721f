/*
 * Declares a help window built on a plain QWidget, which keeps pointers to one text label and to a
 * translucency object that callers can reach.
 */
#pragma once

#include <QWidget>

namespace vornal::platform {
class Translucency;
class SkinnedLabel;
} // namespace vornal::platform

namespace vornal::forms {

// "Справка": how to play.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    HelpWindow();

    platform::Translucency *translucency() const { return m_translucency; }

private:
    platform::SkinnedLabel *m_helpText = nullptr;
    platform::Translucency *m_translucency = nullptr;
};

} // namespace vornal::forms
