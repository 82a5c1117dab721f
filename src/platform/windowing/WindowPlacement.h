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
//    inside; wider than the area, its right edge goes to the area's right
//    edge, so the close button stays on the screen; taller, its top to the
//    area's top.
//  - Two windows placed as a cascade move together and keep their designed
//    offset. Where the pair cannot keep it, the second (in front) leaves a
//    band at the first's top (title bar and first row) in sight where the
//    two fit one above the other, and the first's title bar always.
//  - A window the program placed does not cover a part of another window
//    kept clear (a score box), where the area leaves room for that; a
//    cascade gives up its offset for that if it must.
//  - A window the player moved stays where it is as long as some of its
//    title bar can still be grabbed on a screen. When none can, the window
//    comes onto the screen under the pointer, by the same least move.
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

// Whether enough of the title bar to take hold of lies on one of the areas.
bool grabbable(const QRect &frame, int titleBarHeight, const QList<QRect> &areas);

// Where two windows of a cascade go, frames at their designed places; the
// second, shown later, lies in front. band: the height at the top of the
// first (title bar and first row) the second leaves uncovered wherever the
// two fit one above the other; titleBar: the first's, which the second never
// covers; clear: a part of another window to leave uncovered. Where the pair
// cannot leave it uncovered but the windows each on their own can, they go
// each on their own.
struct Cascade {
    QPoint first;
    QPoint second;
};
Cascade placeCascade(const QRect &first, const QRect &second, int band, const QRect &area, const QRect &clear = QRect(),
                     int titleBar = 0);

// The least shift of all the frames together that uncovers clear and keeps
// them inside the area; none where nothing covers it or there is no room.
QPoint uncover(const QList<QRect> &frames, const QRect &clear, const QRect &area);

// The area that holds the largest part of the frame, or the one under the
// pointer when the frame is on none.
QRect areaHolding(const QRect &frame, const Screens &screens);

// The rule above. frame: at the designed place for a window the program
// placed, where it is now for one the player moved.
QPoint place(const QRect &frame, int titleBarHeight, bool movedByPlayer, const Screens &screens);

// The screens as they are now.
Screens currentScreens();

// A screen's available area, less what rounding to device pixels could push
// a frame past.
QRect usableArea(const QScreen *screen);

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

    // Placed as the second of a cascade after first (from now on both).
    // band: the height under the first's title bar that stays in sight with
    // it (its first row).
    void cascadeFrom(WindowPlacement *first, int band);

    // A part of another window this one does not cover where there is room.
    void keepClearOf(QWidget *widget);

    // Applies the rule now.
    void place();

private:
    // The rule, with the player's moves as last judged.
    void placeAgain();
    // Where the program puts the window, frame size given.
    QPoint programPlace(const QSize &frameSize, const placement::Screens &screens) const;
    QRect designedFrame() const;
    void moveTo(QPoint topLeft);
    void watchScreen(QScreen *screen);
    void screensChanged();

    QPointer<QWidget> m_window;
    QPoint m_designed;
    QPoint m_placedAt;
    QPointer<WindowPlacement> m_cascadeFirst;
    QPointer<WindowPlacement> m_cascadeSecond;
    int m_cascadeBand = 0;
    QPointer<QWidget> m_keepClear;
    bool m_movedByPlayer = false;
    bool m_replacePending = false;
};

} // namespace vornal::platform
