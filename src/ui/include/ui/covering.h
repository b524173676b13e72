#pragma once

#include "ui/control.h"
#include "ui/geometry.h"

namespace merkbox::ui {

// How the controls of a window lie over each other. Within one container, shapes and lines lie
// lowest, labels above them, then every other control, and frames on top of all; within one of
// these layers a control declared later lies above one declared earlier. A control inside a
// frame lies above the frame and goes wherever the frame goes.
int stackingLayer(ControlKind kind);

// Whether `upper` is drawn over `lower` where the two overlap.
bool liesAbove(const Control& upper, const Control& lower);

// The control's rectangle in its window's client area, in twips.
Geometry windowGeometry(const Control& control);

// Whether `frame` covers `control`: the frame is shown, lies above the control, overlaps its
// rectangle, and the control is not inside it. A frame itself is never covered, only what it
// holds, control by control, so that a frame half under another keeps the rest in sight.
bool covers(const Control& frame, const Control& control);

}  // namespace merkbox::ui
