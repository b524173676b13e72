#pragma once

#include <cstdint>

#include "session/session.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::password {

// The password-change window: the current password is proved in the check frame first; only
// then are the boxes for the new one uncovered and the save allowed.
class pwform : public ui::Form {
  public:
    pwform(ui::Host& host, session::Session& session);

    ui::Frame Frame1{*this, "Frame1"};
    ui::Label Bezeichnung2{*this, "Bezeichnung2"};
    ui::TextBox Text1{*this, "Text1"};
    ui::Label Bezeichnung3{*this, "Bezeichnung3"};
    ui::TextBox Text2{*this, "Text2"};
    ui::CheckBox Check1{*this, "Check1"};

    // The check frame, declared after Frame1 so that it lies on top of it.
    ui::Frame Frame2{*this, "Frame2"};
    ui::Shape Shape3{*this, "Shape3"};
    ui::Label Label4{*this, "Label4"};
    ui::TextBox Text7{*this, "Text7"};
    ui::Button Command9{*this, "Command9"};
    ui::Button Command10{*this, "Command10"};

    ui::Picture Picture1{*this, "Picture1"};
    ui::Button Command4{*this, "Command4"};
    ui::Button Command3{*this, "Command3"};
    ui::Button Command1{*this, "Command1"};

    // Attempts counted so far; kept across closing and opening the window.
    std::int16_t attempts = 0;

    void Form_Load() override;
    void Form_Activate() override;
    void Text7_KeyPress(int code);
    void Command9_Click();
    void Command10_Click();
    void Command1_Click();
    void Check1_Click();
    void Command4_Click();
    void Text1_KeyPress(int code);
    void Command3_Click();
    void Text2_KeyPress(int code);

  protected:
    void design() override;

  private:
    session::Session* session_;
};

}  // namespace merkbox::password
