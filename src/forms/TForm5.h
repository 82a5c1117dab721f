/*
 * Declares the help window, a text label with its own translucency control.
 */
#pragma once

#include <QWidget>

namespace vornal::platform {
class Translucency;
class TsLabel;
} // namespace vornal::platform

namespace vornal::forms {


// "Справка": how to play.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    // Takes no parent, so its creator must delete it.
    TForm5();

    platform::Translucency *translucency() const { return m_translucency; }

private:
    platform::TsLabel *sLabel1 = nullptr;
    platform::Translucency *m_translucency = nullptr;
};

} // namespace vornal::forms
