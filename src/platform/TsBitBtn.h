#pragma once

#include <QPushButton>

namespace vornal::platform {

// Skinned push button.
class TsBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TsBitBtn(const QString &caption, QWidget *parent = nullptr);
};

} // namespace vornal::platform
