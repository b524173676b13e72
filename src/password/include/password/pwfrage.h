#pragma once

#include <cstdint>
#include <functional>

#include "session/session.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::password {

// The start-up password prompt: the gate at every start once a master password exists. It
// admits the user or ends the program; it never writes to the store.
class pwfrage : public ui::Form {
  public:
    // `unlocked` lets the main window show the entries' secrets and take input.
    pwfrage(ui::Host& host, session::Session& session, std::function<void()> unlocked);

    ui::Frame Frame1{*this, "Frame1"};              // holds the prompt and the password box
    ui::Label Label2{*this, "Label2"};              // asks for the password
    ui::TextBox Textpwfrage{*this, "Textpwfrage"};  // the master password
    ui::Label Label1{*this, "Label1"};              // the title "Merkbox"
    ui::Button Command3{*this, "Command3"};         // checks the password
    ui::Button Command1{*this, "Command1"};         // ends the program

    // Attempts counted so far; kept while the program runs.
    std::int16_t attempts = 0;

    void Form_Activate() override;
    // The window offers only its own buttons as ways out; closing it ends the program too.
    void Form_QueryUnload() override;
    void Command3_Click();
    void Command1_Click();
    void Textpwfrage_KeyPress(int code);

  protected:
    void design() override;

  private:
    session::Session* session_;
    std::function<void()> unlocked_;
};

}  // namespace merkbox::password
