#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/geometry.h"

namespace merkbox::ui {

class Host;

enum class BorderStyle { FixedSingle, FixedDialog };
enum class StartPosition { CenterScreen, CenterOwner };

// What changed on a form, for the platform view.
enum class FormProperty { Caption, Enabled, Focus };

// A window: its controls as members, its handlers as member functions. The object lives for the
// whole run; loading puts its controls in their design state and runs Form_Load, unloading
// drops the controls' state, and the form's own members keep their values throughout.
class Form {
  public:
    Form(Host& host, std::string name);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form() = default;

    const std::string& name() const { return name_; }
    Host& host() const { return *host_; }
    const std::vector<Control*>& controls() const { return controls_; }
    Control* findControl(const std::string& name) const;

    // Design properties, set while the form loads.
    int clientWidth = 0;
    int clientHeight = 0;
    BorderStyle borderStyle = BorderStyle::FixedSingle;
    StartPosition startPosition = StartPosition::CenterScreen;
    Color backColor;
    std::string icon;
    // The font of every control that names none of its own. The windows were laid out for this
    // one; the desktop's own font may be wider and would cut captions off.
    Font font{"MS Sans Serif", 8.25, false};

    const std::string& caption() const { return caption_; }
    void setCaption(const std::string& caption);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    bool loaded() const { return loaded_; }
    // The form takes input: loaded, enabled and not behind a modal window.
    bool acceptsInput() const;

    Control* focus() const { return focus_; }
    // Fails for a control that cannot take the focus, as a hidden or disabled one. A control
    // that a frame covers does not take it either: the focus stays where it is.
    void setFocus(Control& control);

    // Called by the host only.
    void load();
    void markUnloaded();

    using Observer = std::function<void(Form&, FormProperty)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    // A request to close the window, from the user or the system. Unloads unless overridden.
    virtual void Form_QueryUnload();

  protected:
    // Sets every control's design properties; runs on each load, before Form_Load.
    virtual void design() = 0;

  private:
    friend class Control;
    void addControl(Control& control) { controls_.push_back(&control); }
    // Marks each control that a shown frame covers; runs whenever a frame comes or goes.
    void updateCovering();
    void notify(FormProperty property);

    Host* host_;
    std::string name_;
    std::vector<Control*> controls_;
    std::string caption_;
    bool enabled_ = true;
    bool loaded_ = false;
    Control* focus_ = nullptr;
    Observer observer_;
};

}  // namespace merkbox::ui
