#pragma once

#include <QAccessible>
#include <QWidget>

class QLabel;

namespace vornal::platform {

// A message for screen readers that nothing on the screen shows: an
// accessible notification, spoken when announce() names it.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent);
    void announce(const QString &text);
};

// Tells the accessibility bus at once that the check box's state changed,
// and keeps Qt from saying it again after the box's click handlers ran: by
// then a pick has moved the focus on, and readers speak state changes of the
// focused control only.
void tellCheckedStateNow(QWidget *checkBox);

// While one lives, what the accessibility bus is told of state changes is
// held back; it is told kTellHeldAfterMs after the last one goes. A reset
// changes a hundred check boxes at once, and a screen reader swamped by
// that many changes drops whatever else it has not yet read, such as the
// new score said at the same moment.
class HeldStateChanges {
public:
    static constexpr int kTellHeldAfterMs = 1000;

    HeldStateChanges();
    ~HeldStateChanges();
    HeldStateChanges(const HeldStateChanges &) = delete;
    HeldStateChanges &operator=(const HeldStateChanges &) = delete;
};

// Plain top-level widgets are announced by Qt as anonymous panes; marked
// ones are announced as windows with their titles instead.
void markAsAccessibleWindow(QWidget *window, QAccessible::Role role = QAccessible::Window);
// A marked window is a tool tip to screen readers, named by the text its
// "text" property holds (a hint window's).
void markAsToolTip(QWidget *window);
// A marked label is a status bar to screen readers, named by its text.
void markAsStatusBar(QLabel *label);
// A marked widget is a link to screen readers, named by its accessible name.
void markAsLink(QWidget *widget);
// The label's text becomes a read-only text view to screen readers, with a
// caret the arrow keys move line by line and that is never drawn; the label
// takes the focus.
void makeReadableText(QLabel *label);
void installAccessibleWindows();

} // namespace vornal::platform
