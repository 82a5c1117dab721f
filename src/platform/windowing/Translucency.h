#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>

class QWidget;

namespace vornal::platform {

// The level every window has once the main window has faded in, until the
// player picks another with the track bar.
inline constexpr quint8 kFadedInLevel = 240;

// One 8-bit translucency level per window (0 transparent .. 255 opaque).
// The level is kept and reported while the window is hidden and is in
// effect whenever it is shown. On Wayland the program paints the level
// itself (WaylandWindows); where the windowing system cannot blend (no
// compositor) the window simply stays opaque.
class Translucency : public QObject {
    Q_OBJECT
public:
    Translucency(QWidget *window, quint8 initialLevel);

    quint8 alphaBlendValue() const { return m_level; }
    void setAlphaBlendValue(quint8 level);

    // Defined where QWidget is complete: QPointer<QWidget>::data() casts to it.
    QWidget *window() const;

    // The level keeper of a window, if it has one.
    static Translucency *of(const QWidget *window);

signals:
    void alphaBlendValueChanged(quint8 level);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();

    QPointer<QWidget> m_window;
    quint8 m_level;
    bool m_awaitingExposure = false;
};

} // namespace vornal::platform
