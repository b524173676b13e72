#include "ui/controls.h"

#include <algorithm>

#include "secret/secret_memory.h"
#include "ui/control_error.h"
#include "ui/form.h"

namespace merkbox::ui {

void Label::reset() {
    Control::reset();
    caption_.clear();
    wordWrap = false;
}

void TextBox::setText(const std::string& text) {
    if (text_ == text) {
        return;
    }
    secret::replaceWiping(text_, text);
    notify(Property::Text);
}

void TextBox::reset() {
    Control::reset();
    secret::wipe(text_);
    passwordChar_.clear();
    maxLength = 0;
    readOnly = false;
    multiLine = false;
    secret = false;
}

void Button::click() {
    if (usable() && form().acceptsInput() && onClick) {
        onClick();
    }
}

void Button::reset() {
    Control::reset();
    caption_.clear();
    picture.clear();
}

void CheckBox::setValue(int value) {
    if (value_ == value) {
        return;
    }
    value_ = value;
    notify(Property::Value);
    if (onClick) {
        onClick();
    }
}

void CheckBox::reset() {
    Control::reset();
    caption.clear();
    value_ = 0;
}

std::string ComboBox::text() const {
    return listIndex_ >= 0 ? items_[static_cast<std::size_t>(listIndex_)] : std::string();
}

void ComboBox::clear() {
    items_.clear();
    listIndex_ = -1;
    notify(Property::Items);
}

void ComboBox::addItem(const std::string& item) {
    items_.push_back(item);
    notify(Property::Items);
}

void ComboBox::setText(const std::string& text) {
    auto found = std::find(items_.begin(), items_.end(), text);
    if (found == items_.end()) {
        throw ControlError(name() + ": not an item of the list");
    }
    select(static_cast<int>(found - items_.begin()));
}

void ComboBox::userSelect(int index) {
    if (index >= 0 && index < static_cast<int>(items_.size()) && usable() &&
        form().acceptsInput()) {
        select(index);
    }
}

void ComboBox::select(int index) {
    listIndex_ = index;
    notify(Property::ListIndex);
    if (onClick) {
        onClick();
    }
}

void ComboBox::reset() {
    Control::reset();
    items_.clear();
    listIndex_ = -1;
}

void Frame::reset() {
    Control::reset();
    caption.clear();
}

void Picture::reset() {
    Control::reset();
    picture.clear();
}

}  // namespace merkbox::ui
