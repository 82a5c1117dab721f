#pragma once

#include <QCheckBox>

namespace vornal::platform {

// Skinned two-state check box that sizes itself to its caption. click()
// fires on every change of the check state, whoever makes it (the player or
// setChecked), once, after the new state is stored (checkToggled); setting the current
// state again fires nothing. This is what the game rules rely on.
class SkinnedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SkinnedCheckBox(const QString &caption, QWidget *parent = nullptr);

signals:
    void checkToggled(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The focus ring reaches past the left edge onto the parent, which
    // draws that part: repainted there whenever the ring comes or goes.
    bool m_markShown = false;
};

} // namespace vornal::platform
