#include "ui/control.h"

#include "ui/form.h"

namespace merkbox::ui {

Control::Control(Form& form, std::string name, ControlKind kind)
    : form_(&form), name_(std::move(name)), kind_(kind) {
    form.addControl(*this);
}

bool Control::usable() const {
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
    toolTip_.clear();
}

void Control::notify(Property property) {
    if (observer_) {
        observer_(*this, property);
    }
}

}  // namespace merkbox::ui
