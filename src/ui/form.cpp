#include "ui/form.h"

#include <algorithm>

#include "ui/control_error.h"
#include "ui/controls.h"
#include "ui/covering.h"
#include "ui/host.h"

namespace merkbox::ui {

Form::Form(Host& host, std::string name) : host_(&host), name_(std::move(name)) {}

Control* Form::findControl(const std::string& name) const {
    for (Control* control : controls_) {
        if (control->name() == name) {
            return control;
        }
    }
    return nullptr;
}

void Form::setCaption(const std::string& caption) {
    if (caption_ != caption) {
        caption_ = caption;
        notify(FormProperty::Caption);
    }
}

void Form::setEnabled(bool enabled) {
    if (enabled_ != enabled) {
        enabled_ = enabled;
        notify(FormProperty::Enabled);
    }
}

bool Form::acceptsInput() const {
    return loaded_ && enabled_ && host_->acceptsInput(*this);
}

void Form::setFocus(Control& control) {
    if (!loaded_ || &control.form() != this || !control.shownAndEnabled()) {
        throw ControlError(name_ + "." + control.name() + ": cannot take the focus");
    }
    if (control.covered()) {
        return;
    }
    if (focus_ != &control) {
        focus_ = &control;
        notify(FormProperty::Focus);
    }
}

void Form::load() {
    for (Control* control : controls_) {
        control->reset();
    }
    caption_.clear();
    enabled_ = true;
    focus_ = nullptr;
    design();
    loaded_ = true;
    updateCovering();
    Form_Load();
}

void Form::markUnloaded() {
    // A box that held a password keeps none once its window is gone; the window hears of it
    // while it still listens.
    for (Control* control : controls_) {
        if (control->kind() == ControlKind::TextBox) {
            auto& box = static_cast<TextBox&>(*control);
            if (box.secret) {
                box.setText("");
            }
        }
    }
    loaded_ = false;
    focus_ = nullptr;
    observer_ = nullptr;
    for (Control* control : controls_) {
        control->setObserver(nullptr);
    }
}

void Form::updateCovering() {
    if (!loaded_) {
        return;
    }
    for (Control* control : controls_) {
        control->setCovered(std::any_of(controls_.begin(), controls_.end(),
                                        [&](Control* frame) { return covers(*frame, *control); }));
    }
}

void Form::Form_QueryUnload() {
    host_->unload(*this);
}

void Form::notify(FormProperty property) {
    if (observer_) {
        observer_(*this, property);
    }
}

}  // namespace merkbox::ui
