#pragma once

#include <QGroupBox>

namespace vornal::platform {

// Skinned group box; its caption is kept exactly, blanks included.
class SkinnedGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit SkinnedGroupBox(const QString &caption, QWidget *parent = nullptr);

protected:
    // With the parts of its check boxes' focus rings that lie outside them.
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vornal::platform
