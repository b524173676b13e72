#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace merkbox::ui {

class Label : public Control {
  public:
    Label(Form& form, std::string name) : Control(form, std::move(name), ControlKind::Label) {}

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption) { assign(caption_, caption, Property::Caption); }
    bool wordWrap = false;

    void reset() override;

  private:
    std::string caption_;
};

// The key codes the windows look at.
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;

class TextBox : public Control {
  public:
    TextBox(Form& form, std::string name) : Control(form, std::move(name), ControlKind::TextBox) {}

    const std::string& text() const { return text_; }
    // The old text is wiped, so that no box leaves a password behind in memory.
    void setText(const std::string& text);
    // Empty: no mask.
    const std::string& passwordChar() const { return passwordChar_; }
    void setPasswordChar(const std::string& mask) {
        assign(passwordChar_, mask, Property::PasswordChar);
    }
    int maxLength = 0;  // in characters as the widget counts them; 0 for no limit
    bool readOnly = false;
    bool multiLine = false;
    // Holds a password, a PIN or an account number: whatever is copied from it is kept from
    // clipboard managers and taken off the clipboard again.
    bool secret = false;

    // Raised with the key's character code before the box applies the key.
    std::function<void(int code)> onKeyPress;

    // Text changed by the user without a character key (Delete, pasting with the mouse): no
    // KeyPress.
    void userEdit(const std::string& text) { setText(text); }

    void reset() override;

  private:
    std::string text_;
    std::string passwordChar_;
};

class Button : public Control {
  public:
    Button(Form& form, std::string name) : Control(form, std::move(name), ControlKind::Button) {}

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption) { assign(caption_, caption, Property::Caption); }
    std::string picture;  // name of one of the program's images; empty for none

    std::function<void()> onClick;

    // A click by the user: it acts only while the button and its window take input.
    void click();

    void reset() override;

  private:
    std::string caption_;
};

class CheckBox : public Control {
  public:
    CheckBox(Form& form, std::string name)
        : Control(form, std::move(name), ControlKind::CheckBox) {}

    std::string caption;
    int value() const { return value_; }
    // Raises Click whenever the value changes, whoever changes it.
    void setValue(int value);

    std::function<void()> onClick;

    void reset() override;

  private:
    int value_ = 0;
};

// A pick-only drop-down list: the user cannot type into it.
class ComboBox : public Control {
  public:
    ComboBox(Form& form, std::string name)
        : Control(form, std::move(name), ControlKind::ComboBox) {}

    const std::vector<std::string>& items() const { return items_; }
    int listIndex() const { return listIndex_; }
    // The selected item's text, or empty.
    std::string text() const;

    // Clearing raises nothing.
    void clear();
    void addItem(const std::string& item);
    // Selects the first item with this text and raises Click; a text that is no item fails.
    void setText(const std::string& text);

    std::function<void()> onClick;

    void userSelect(int index);

    void reset() override;

  private:
    void select(int index);

    std::vector<std::string> items_;
    int listIndex_ = -1;
};

class Frame : public Control {
  public:
    Frame(Form& form, std::string name) : Control(form, std::move(name), ControlKind::Frame) {}
    std::string caption;
    void reset() override;
};

// A picture box or image: shows one of the program's images.
class Picture : public Control {
  public:
    Picture(Form& form, std::string name) : Control(form, std::move(name), ControlKind::Picture) {}
    std::string picture;
    void reset() override;
};

// A filled or outlined rectangle without behaviour; backColor fills it, foreColor draws its edge.
class Shape : public Control {
  public:
    Shape(Form& form, std::string name) : Control(form, std::move(name), ControlKind::Shape) {}
};

// A straight line without behaviour, from the geometry's top left by its width and height.
class Line : public Control {
  public:
    Line(Form& form, std::string name) : Control(form, std::move(name), ControlKind::Line) {}
};

}  // namespace merkbox::ui
