#include "ui/covering.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "ui/form.h"

namespace merkbox::ui {

namespace {

// The control and the frames around it, innermost first.
std::vector<const Control*> withContainers(const Control& control) {
    std::vector<const Control*> chain;
    for (const Control* link = &control; link != nullptr; link = link->container) {
        chain.push_back(link);
    }
    return chain;
}

bool isInside(const Control& control, const Control& frame) {
    const std::vector<const Control*> chain = withContainers(control);
    return std::find(chain.begin() + 1, chain.end(), &frame) != chain.end();
}

bool shown(const Control& control) {
    for (const Control* link = &control; link != nullptr; link = link->container) {
        if (!link->visible()) {
            return false;
        }
    }
    return true;
}

std::size_t declarationIndex(const Control& control) {
    const std::vector<Control*>& controls = control.form().controls();
    return static_cast<std::size_t>(std::find(controls.begin(), controls.end(), &control) -
                                    controls.begin());
}

bool overlap(const Geometry& a, const Geometry& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

}  // namespace

int stackingLayer(ControlKind kind) {
    switch (kind) {
        case ControlKind::Shape:
        case ControlKind::Line:
            return 0;
        case ControlKind::Label:
            return 1;
        case ControlKind::Frame:
            return 3;
        default:
            return 2;
    }
}

bool liesAbove(const Control& upper, const Control& lower) {
    if (isInside(upper, lower)) {
        return true;
    }
    if (isInside(lower, upper)) {
        return false;
    }
    // The two differ below the container they have in common: compare the controls, or the
    // frames holding them, that sit side by side in it.
    for (const Control* a : withContainers(upper)) {
        for (const Control* b : withContainers(lower)) {
            if (a->container == b->container) {
                return std::make_tuple(stackingLayer(a->kind()), declarationIndex(*a)) >
                       std::make_tuple(stackingLayer(b->kind()), declarationIndex(*b));
            }
        }
    }
    return false;
}

Geometry windowGeometry(const Control& control) {
    Geometry geometry = control.geometry;
    for (const Control* frame = control.container; frame != nullptr; frame = frame->container) {
        geometry.left += frame->geometry.left;
        geometry.top += frame->geometry.top;
    }
    return geometry;
}

bool covers(const Control& frame, const Control& control) {
    return frame.kind() == ControlKind::Frame && control.kind() != ControlKind::Frame &&
           &frame != &control && &frame.form() == &control.form() && shown(frame) &&
           !isInside(control, frame) && overlap(windowGeometry(frame), windowGeometry(control)) &&
           liesAbove(frame, control);
}

}  // namespace merkbox::ui
