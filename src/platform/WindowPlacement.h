#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QScreen;
class QWidget;

namespace vornal::platform {

// Where the program puts its windows, in logical pixels, frames included.
// One rule, whenever the program shows or restores a window and whenever
// the screens change under windows already shown:
//  - A window the program placed goes to its designed place if its whole
//    frame fits the available area of the screen it is on there. Otherwise
//    it moves, never resizes, by the least amount that brings the frame
//    inside; along a side longer than the area it goes to the area's left
//    or top edge.
//  - A window the player moved stays where it is as long as its title
//    bar's close button is on a screen. When it is not, the window comes
//    onto the screen under the pointer, by the same least move.
namespace placement {

struct Screens {
    // The available area of every screen.
    QList<QRect> areas;
    // The available area of the screen under the pointer.
    QRect underPointer;
};

// The least move that brings the frame into the area.
QPoint fitInto(const QRect &frame, const QRect &area);

// The close button: a square as high as the title bar at the frame's top
// right corner. Without a title bar, one of a usual size stands for it.
QRect closeButton(const QRect &frame, int titleBarHeight);

// Whether the close button lies whole on one of the areas.
bool reachable(const QRect &frame, int titleBarHeight, const QList<QRect> &areas);

// The area that holds the largest part of the frame, or the one under the
// pointer when the frame is on none.
QRect areaHolding(const QRect &frame, const Screens &screens);

// The rule above. frame: at the designed place for a window the program
// placed, where it is now for one the player moved.
QPoint place(const QRect &frame, int titleBarHeight, bool movedByPlayer, const Screens &screens);

// The screens as they are now.
Screens currentScreens();

} // namespace placement

// Applies the rule to one top-level window: before every show the program
// makes, once more when the window manager's frame is first known (only
// then is the outer size known), and whenever a screen changes while the
// window is shown. Owned by the window.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    // Moves the window to its designed place (outer top-left corner).
    WindowPlacement(QWidget *window, QPoint designed);

    // The placement of a window, if it has one.
    static WindowPlacement *of(const QWidget *window);

    // A new designed place; the window moves there at once.
    void setDesignedPosition(QPoint topLeft);
    QPoint designedPosition() const { return m_designed; }

    // Whether the window is somewhere else than where the program last
    // put it: the player (or the window manager for them) moved it.
    bool movedByPlayer() const;

    // Applies the rule now.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The rule, with the player's moves as last judged.
    void placeAgain();
    void moveTo(QPoint topLeft);
    void watchScreen(QScreen *screen);
    void screensChanged();

    QPointer<QWidget> m_window;
    QPoint m_designed;
    QPoint m_placedAt;
    bool m_movedByPlayer = false;
    bool m_awaitingFrame = false;
    bool m_replacePending = false;
};

} // namespace vornal::platform
