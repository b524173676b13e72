#pragma once

#include <string>

#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::info_window {

// The information window: help text, version and the maker's lines. It reads and writes no
// store and leaves the main window usable.
class Merkboxhilfe : public ui::Form {
  public:
    explicit Merkboxhilfe(ui::Host& host);

    ui::TextBox Text1{*this, "Text1"};       // the help text
    ui::Button Command1{*this, "Command1"};  // closes the window
    ui::Label Label1{*this, "Label1"};       // the heading
    ui::Label Label8{*this, "Label8"};       // the maker's name
    ui::Label Label2{*this, "Label2"};       // the maker's contact lines
    ui::Label Label3{*this, "Label3"};       // the version line

    void Form_Load() override;
    void Command1_Click();

  protected:
    void design() override;
};

// The help text, lines ended by carriage return and line feed.
std::string helpText();

}  // namespace merkbox::info_window
