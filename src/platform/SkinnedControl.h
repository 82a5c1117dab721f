#pragma once

#include <QString>
#include <QWidget>

namespace vornal::platform {

// Every skinned control names the section of the skin it is drawn with.
inline void setSkinSection(QWidget *control, const QString &section)
{
    control->setProperty("SkinSection", section);
}

inline QString skinSection(const QWidget *control)
{
    return control->property("SkinSection").toString();
}

} // namespace vornal::platform
