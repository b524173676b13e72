#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::testing {

// A small window with a control of each kind the Qt host builds. Its handlers write what they
// see into log; the actions let a test add behaviour to a handler.
class SampleForm : public ui::Form {
  public:
    explicit SampleForm(ui::Host& host, std::string name = "SampleForm");

    ui::Shape Shape1{*this, "Shape1"};  // a band across the top
    ui::Label Label1{*this, "Label1"};
    ui::TextBox Text1{*this, "Text1"};  // twelve characters at most
    ui::TextBox Text2{*this, "Text2"};  // masked with "#"
    ui::CheckBox Check1{*this, "Check1"};
    ui::ComboBox Combo1{*this, "Combo1"};
    ui::Button Command6{*this, "Command6"};  // "&Zurück"
    ui::Button Command1{*this, "Command1"};  // the picture button " Programm beenden "
    ui::TextBox Text3{*this, "Text3"};       // lies behind Frame1
    ui::Frame Frame1{*this, "Frame1"};
    ui::Button Command9{*this, "Command9"};  // inside Frame1
    ui::Line Line1{*this, "Line1"};
    ui::TextBox Text4{*this, "Text4"};  // a read-only text of several lines

    std::vector<std::string> log;
    ui::StartPosition startAt = ui::StartPosition::CenterScreen;
    std::function<void()> loadAction;
    std::function<void(int code)> text1KeyAction;
    std::function<void()> command1Action;
    std::function<void()> queryUnloadAction;  // unset: the form unloads

  protected:
    void design() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload() override;
};

}  // namespace merkbox::testing
