#pragma once

class QWidget;

namespace vornal::platform {

// Plain top-level widgets are announced by Qt as anonymous panes; marked
// ones are announced as windows with their titles instead, and hint
// windows as tool tips named by their text.
void markAsAccessibleWindow(QWidget *window);
void installAccessibleWindows();

} // namespace vornal::platform
