#pragma once

#include <QElapsedTimer>
#include <QLabel>

#include <functional>

class QUrl;

namespace vornal::forms {
class LinkKeys;
}

namespace vornal::forms {

// A label that looks like a web link and opens its destination when
// clicked: bold blue at rest, underlined with the hand cursor while the
// pointer is over it. Tab reaches it and Enter or Space opens it; to
// screen readers it is a link (see LinkKeys).
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    using Opener = std::function<bool(const QUrl &)>;

    explicit LinkLabel(QWidget *parent = nullptr);

    QString destination() const { return m_destination; }
    void setDestination(const QString &destination) { m_destination = destination; }
    void setCaption(const QString &caption);

    // What a click does: clicked(), then the destination opens.
    void activate();

    // Where a click hands the address; the desktop's URL opener by default.
    void setOpener(Opener opener) { m_opener = std::move(opener); }

    // The keyboard focus mark: an accent ring just outside the label, clear
    // of its text, which fills the label. The window draws it
    // (drawFocusMark), in the label's parent's coordinates.
    bool wearsFocusMark() const;
    QRectF focusMarkRect() const;

signals:
    void mouseEntered();
    void mouseLeft();
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUnderline(bool on);
    void openDestination();

    QWidget *m_keys = nullptr;
    QString m_destination;
    Opener m_opener;
    bool m_pressed = false;
    QElapsedTimer m_sinceOpened;
};

} // namespace vornal::forms
