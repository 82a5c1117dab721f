#pragma once

#include <QLabel>

#include <functional>

namespace vornal::platform {

// Skinned label. Plain text only; with auto size on (the default) it
// sizes itself to its caption, growing to the right and down. Final: the
// constructor sizes it by its own sizeHint().
class SkinnedLabel final : public QLabel {
    Q_OBJECT
public:
    // Automatic: a left press on the label starts a drag operation.
    enum class DragMode { Manual, Automatic };
    // Runs the drag an automatic press starts.
    using DragRunner = std::function<void(SkinnedLabel *label)>;

    explicit SkinnedLabel(QWidget *parent = nullptr);
    SkinnedLabel(const QString &caption, QWidget *parent = nullptr);

    void setCaption(const QString &caption);
    QString caption() const { return text(); }

    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }

    // Distance between the tops of successive lines in pixels; 0 takes
    // the font's own line spacing.
    void setLineHeight(int pixels);
    int lineHeight() const { return m_lineHeight; }

    void setDragMode(DragMode mode) { m_dragMode = mode; }
    DragMode dragMode() const { return m_dragMode; }
    // By default a drag that carries nothing, so no place accepts it and
    // the pointer shows the no-drop cursor until the button is released.
    // That drag waits for the window system's release, which synthesised
    // input never sends while a button is held: tests replace the runner.
    void setDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void captionChanged(const QString &caption);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintText(QPaintEvent *event);
    QSize pitchedSize(QSize natural) const;

    bool m_autoSize = true;
    int m_lineHeight = 0;
    DragMode m_dragMode = DragMode::Manual;
    DragRunner m_dragRunner;
};

} // namespace vornal::platform
