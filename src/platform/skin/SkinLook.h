#pragma once

#include <QColor>

namespace vornal::platform {

// What the pop-up hint looks like: a gradient from four corners and a
// centre, a two-colour frame and a drop shadow.
struct HintLook {
    QColor topLeft;
    QColor topRight;
    QColor bottomRight;
    QColor bottomLeft;
    QColor centre;
    // Fills the share of the body that the gradient leaves.
    QColor base;
    int gradientPercent;
    QColor borderTop;
    QColor borderBottom;
    QColor text;
    int marginH;
    int marginV;
    int bevel;
    int shadowOffset;
    int shadowBlur;
    int shadowAlpha;
    // The level the hint fades in to, out of 255.
    int opacity;
};

// The colours and metrics of a skin that windows and controls outside the
// skin's style need. Everything a window paints or sets comes from here
// or from the palette the skin installs, so another skin changes only its
// own files.
struct SkinLook {
    QColor text;
    QColor disabledText;
    QColor face;
    QColor frame;
    QColor accent;
    QColor link;
    HintLook hint;
};

} // namespace vornal::platform
