#pragma once

#include <cstdint>

#include "session/session.h"
#include "store/store_error.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::password {

// The password-change window: the current password is proved in the check frame first; only
// then are the boxes for the new one uncovered and the save allowed.
class pwform : public ui::Form {
  public:
    pwform(ui::Host& host, session::Session& session);

    ui::Frame Frame1{*this, "Frame1"};              // holds the two boxes for the new password
    ui::Label Bezeichnung2{*this, "Bezeichnung2"};  // numbers the first box
    ui::TextBox Text1{*this, "Text1"};              // the new password
    ui::Label Bezeichnung3{*this, "Bezeichnung3"};  // numbers the second box
    ui::TextBox Text2{*this, "Text2"};              // the new password again
    ui::CheckBox Check1{*this, "Check1"};           // shows the new password in plain text

    // The check frame, declared after Frame1 so that it lies on top of it.
    ui::Frame Frame2{*this, "Frame2"};         // covers the new password's boxes until the check
    ui::Shape Shape3{*this, "Shape3"};         // border inside the check frame
    ui::Label Label4{*this, "Label4"};         // asks for the current password
    ui::TextBox Text7{*this, "Text7"};         // the current master password
    ui::Button Command9{*this, "Command9"};    // checks it
    ui::Button Command10{*this, "Command10"};  // closes the window without a change

    ui::Picture Picture1{*this, "Picture1"};  // decoration
    ui::Button Command4{*this, "Command4"};   // empties the two boxes
    ui::Button Command3{*this, "Command3"};   // stores the new password
    ui::Button Command1{*this, "Command1"};   // closes the window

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
    void reportUnsavedPassword(const store::StoreError& error);

    session::Session* session_;
};

}  // namespace merkbox::password
