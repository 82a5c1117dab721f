#pragma once

#include <QWidget>

namespace vornal::platform {
class Translucency;
class TsLabel;
} // namespace vornal::platform

namespace vornal::forms {

class WindowSet;

// "Справка": how to play.
class TForm5 : public QWidget {
    Q_OBJECT
public:
    explicit TForm5(WindowSet &windows);

    platform::Translucency *translucency() const { return m_translucency; }

private:
    WindowSet &m_windows;
    platform::TsLabel *sLabel1 = nullptr;
    platform::Translucency *m_translucency = nullptr;
};

} // namespace vornal::forms
