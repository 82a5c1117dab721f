#pragma once

#include <QWidget>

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

// Plain top-level widgets are announced by Qt as anonymous panes; marked
// ones are announced as windows with their titles instead, and hint
// windows as tool tips named by their text.
void markAsAccessibleWindow(QWidget *window);
void installAccessibleWindows();

} // namespace vornal::platform
