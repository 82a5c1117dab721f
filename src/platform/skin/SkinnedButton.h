#pragma once

#include <QPushButton>

namespace vornal::platform {

// Skinned push button.
class SkinnedButton : public QPushButton {
    Q_OBJECT
public:
    explicit SkinnedButton(const QString &caption, QWidget *parent = nullptr);
};

} // namespace vornal::platform
