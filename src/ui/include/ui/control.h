#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/geometry.h"

namespace merkbox::ui {

class Form;

enum class ControlKind { Label, TextBox, Button, CheckBox, ComboBox, Frame, Picture, Shape, Line };

// What changed on a control, so that a platform view can update just that.
enum class Property {
    Visible,
    Enabled,
    ToolTip,
    Caption,
    Text,
    PasswordChar,
    Value,
    Items,
    ListIndex,
    Covered,
};

// A control of a form: plain properties, no platform. Setting a property to the value it
// already holds notifies nobody, which keeps a control and its widget from echoing each other.
class Control {
  public:
    Control(Form& form, std::string name, ControlKind kind);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& name() const { return name_; }
    ControlKind kind() const { return kind_; }
    Form& form() const { return *form_; }

    // Design properties, set while the form loads.
    Geometry geometry;
    std::optional<int> tabIndex;
    Control* container = nullptr;  // the frame the control sits in, positions relative to it
    Font font;
    Color foreColor;
    Color backColor;

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { assign(enabled_, enabled, Property::Enabled); }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(const std::string& toolTip) { assign(toolTip_, toolTip, Property::ToolTip); }

    // Shown and enabled, and so is every frame around it.
    bool shownAndEnabled() const;
    // Whether a shown frame lies over the control (see ui/covering.h). Whatever a frame covers is
    // out of the user's reach: the frame is all that can be seen, clicked or read there.
    bool covered() const { return covered_; }
    // Takes input: shown and enabled, and no frame lies over it.
    bool usable() const { return shownAndEnabled() && !covered_; }

    // The platform view listens here while the form is shown.
    using Observer = std::function<void(Control&, Property)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    // Back to the state before design: what loading a form starts from.
    virtual void reset();

  protected:
    template <typename T>
    void assign(T& field, const T& value, Property property) {
        if (field == value) {
            return;
        }
        field = value;
        notify(property);
    }
    void notify(Property property);

  private:
    friend class Form;
    void setCovered(bool covered) { assign(covered_, covered, Property::Covered); }

    Form* form_;
    std::string name_;
    ControlKind kind_;
    bool visible_ = true;
    bool enabled_ = true;
    bool covered_ = false;
    std::string toolTip_;
    Observer observer_;
};

}  // namespace merkbox::ui
