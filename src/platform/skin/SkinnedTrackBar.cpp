// The skinned track bar.
#include "platform/skin/SkinnedTrackBar.h"

namespace vornal::platform {

// Relays the slider's value changes as positionChangedByUser(), except while setPosition() is
// making them.
SkinnedTrackBar::SkinnedTrackBar(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setTickPosition(QSlider::NoTicks);
    setPageStep(16);
    connect(this, &QSlider::valueChanged, this, [this](int v) {
        if (!m_programmatic)
            emit positionChangedByUser(v);
    });
}

void SkinnedTrackBar::setPosition(int position)
{
    // setValue() emits valueChanged before it returns, so the flag must span the call.
    m_programmatic = true;
    setValue(position);
    m_programmatic = false;
}

} // namespace vornal::platform
