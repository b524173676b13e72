#include "ui/control.h"

#include "ui/form.h"

namespace merkbox::ui {

Control::Control(Form& form, std::string name, ControlKind kind)
    : form_(&form), name_(std::move(name)), kind_(kind) {
    form.addControl(*this);
}

void Control::setVisible(bool visible) {
    if (visible_ == visible) {
        return;
    }
    visible_ = visible;
    notify(Property::Visible);
    // A frame that comes or goes uncovers or covers what lies behind it.
    if (kind_ == ControlKind::Frame) {
        form_->updateCovering();
    }
}

bool Control::shownAndEnabled() const {
    for (const Control* control = this; control != nullptr; control = control->container) {
        if (!control->visible_ || !control->enabled_) {
            return false;
        }
    }
    return true;
}

void Control::reset() {
    geometry = {};
    tabIndex.reset();
    container = nullptr;
    font = {};
    foreColor.reset();
    backColor.reset();
    visible_ = true;
    enabled_ = true;
    covered_ = false;
    toolTip_.clear();
}

void Control::notify(Property property) {
    if (observer_) {
        observer_(*this, property);
    }
}

}  // namespace merkbox::ui
