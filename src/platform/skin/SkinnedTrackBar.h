#pragma once

#include <QSlider>

namespace vornal::platform {

// Skinned horizontal track bar. positionChangedByUser() fires only when
// the player moves it (mouse or keyboard), never for setPosition().
class SkinnedTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit SkinnedTrackBar(QWidget *parent = nullptr);

    int position() const { return value(); }
    void setPosition(int position);

signals:
    void positionChangedByUser(int position);

private:
    bool m_programmatic = false;
};

} // namespace vornal::platform
