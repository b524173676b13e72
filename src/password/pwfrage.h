#pragma once

#include <cstdint>

#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::app {
class WindowSet;
}

namespace merkbox::password {

// The start-up password prompt: the gate at every start once a master password exists.
class pwfrage : public ui::Form {
  public:
    pwfrage(ui::Host& host, app::WindowSet& windows);

    ui::Frame Frame1{*this, "Frame1"};
    ui::Label Label2{*this, "Label2"};
    ui::TextBox Textpwfrage{*this, "Textpwfrage"};
    ui::Label Label1{*this, "Label1"};
    ui::Button Command3{*this, "Command3"};
    ui::Button Command1{*this, "Command1"};

    // Attempts counted so far; kept while the program runs.
    std::int16_t attempts = 0;

  protected:
    void design() override;

  private:
    app::WindowSet* windows_;
};

}  // namespace merkbox::password
