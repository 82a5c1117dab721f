#pragma once

#include "platform/skin/SkinLook.h"

#include <QObject>

namespace vornal::platform {

// The program's one skin manager. It applies the skin, once, to the whole
// application; every skinned control draws itself through the style it
// installs, and windows take the colours they set themselves from look().
class SkinManager : public QObject {
    Q_OBJECT
public:
    explicit SkinManager(QObject *parent = nullptr);

    // The skin's colours and metrics, also before the skin is applied.
    static const SkinLook &look();

    // Installs the skin's style and palette on the application. Idempotent.
    void apply();
};

} // namespace vornal::platform
