#pragma once

#include <functional>

#include "session/session.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::password {

// The first-start window: the user creates the master password before anything else. Its only
// ways out are a stored password or the end of the program.
class pwstartform : public ui::Form {
  public:
    // `unlocked` lets the main window show the entries' secrets and take input.
    pwstartform(ui::Host& host, session::Session& session, std::function<void()> unlocked);

    ui::Label Label1{*this, "Label1"};              // tells the user to create the master password
    ui::Frame Frame1{*this, "Frame1"};              // holds the two password boxes
    ui::Label Bezeichnung2{*this, "Bezeichnung2"};  // numbers the first box
    ui::TextBox Text1{*this, "Text1"};              // the new password
    ui::Label Bezeichnung3{*this, "Bezeichnung3"};  // numbers the second box
    ui::TextBox Text2{*this, "Text2"};              // the new password again
    ui::CheckBox Check1{*this, "Check1"};           // shows both boxes in plain text
    ui::Picture Picture1{*this, "Picture1"};        // decoration
    ui::Button Command4{*this, "Command4"};         // empties both boxes
    ui::Button Command3{*this, "Command3"};         // checks and stores the password
    ui::Button Command1{*this, "Command1"};         // ends the program

    void Form_Activate() override;
    void Form_QueryUnload() override;
    void Text1_KeyPress(int code);
    void Text2_KeyPress(int code);
    void Check1_Click();
    void Command4_Click();
    void Command3_Click();
    void Command1_Click();

  protected:
    void design() override;

  private:
    session::Session* session_;
    std::function<void()> unlocked_;
};

}  // namespace merkbox::password
