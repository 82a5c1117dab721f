#pragma once

#include <QLabel>

namespace vornal::platform {

// Skinned label. Plain text only; with auto size on (the default) it
// sizes itself to its caption, growing to the right and down.
class TsLabel : public QLabel {
    Q_OBJECT
public:
    explicit TsLabel(QWidget *parent = nullptr);
    TsLabel(const QString &caption, QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const { return text(); }

    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }

signals:
    void captionChanged(const QString &caption);

private:
    bool m_autoSize = true;
};

} // namespace vornal::platform
