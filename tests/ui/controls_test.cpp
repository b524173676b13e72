#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"
#include "support/typing_model.h"
#include "ui/control_error.h"
#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::testing {
namespace {

// A form with one control of each kind that has behaviour.
class SampleForm : public ui::Form {
  public:
    explicit SampleForm(ui::Host& host) : ui::Form(host, "Sample") {
        Box.onKeyPress = [this](int code) { keys.push_back({code, Box.text()}); };
        Button.onClick = [this] { ++buttonClicks; };
        Check.onClick = [this] { checkValues.push_back(Check.value()); };
        List.onClick = [this] { selections.push_back(List.text()); };
    }

    ui::Frame Frame{*this, "Frame"};
    ui::TextBox Box{*this, "Box"};
    ui::Button Button{*this, "Button"};
    ui::CheckBox Check{*this, "Check"};
    ui::ComboBox List{*this, "List"};

    std::vector<std::pair<int, std::string>> keys;
    int buttonClicks = 0;
    std::vector<int> checkValues;
    std::vector<std::string> selections;
    int loads = 0;

    void Form_Load() override { ++loads; }

  protected:
    void design() override {
        Box.maxLength = 12;
        Button.container = &Frame;
        List.addItem("Bank");
        List.addItem("Mail");
        List.addItem("Bank");
    }
};

class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override { host.show(form, ui::Modality::Modeless); }

    FakeHost host;
    SampleForm form{host};
};

TEST_F(ControlsTest, KeyPressSeesTheTextBeforeTheKeyTakesEffect) {
    typeKey(form.Box, 'a');
    typeKey(form.Box, 0xE4);  // ä
    typeKey(form.Box, ui::kKeyBackspace);
    typeKey(form.Box, ui::kKeyEnter);
    EXPECT_EQ(form.keys,
              (std::vector<std::pair<int, std::string>>{
                  {'a', ""}, {0xE4, "a"}, {ui::kKeyBackspace, "aä"}, {ui::kKeyEnter, "a"}}));
    EXPECT_EQ(form.Box.text(), "a");
}

TEST_F(ControlsTest, MaximumLengthCountsCharactersNotBytes) {
    std::string twelveUmlauts;
    for (int i = 0; i < 12; ++i) {
        twelveUmlauts += "ü";
    }
    for (int i = 0; i < 13; ++i) {
        typeKey(form.Box, 0xFC);
    }
    EXPECT_EQ(form.Box.text(), twelveUmlauts);
    EXPECT_EQ(form.keys.size(), 13u);
}

TEST_F(ControlsTest, EditingWithoutACharacterKeyRaisesNoKeyPress) {
    form.Box.userEdit("eingefügt");
    EXPECT_EQ(form.Box.text(), "eingefügt");
    EXPECT_TRUE(form.keys.empty());
}

TEST_F(ControlsTest, CheckBoxClickRunsOnEveryChangeOfItsValue) {
    form.Check.setValue(1);
    form.Check.setValue(1);
    userClick(form.Check);
    form.Check.setValue(0);
    EXPECT_EQ(form.checkValues, (std::vector<int>{1, 0}));
}

TEST_F(ControlsTest, SettingTheListTextSelectsTheFirstSuchItem) {
    form.List.setText("Bank");
    EXPECT_EQ(form.List.listIndex(), 0);
    form.List.userSelect(2);
    EXPECT_EQ(form.List.listIndex(), 2);
    EXPECT_EQ(form.selections, (std::vector<std::string>{"Bank", "Bank"}));
    EXPECT_THROW(form.List.setText("Fremd"), ui::ControlError);
    form.List.clear();
    EXPECT_EQ(form.List.text(), "");
    EXPECT_EQ(form.selections.size(), 2u);
}

TEST_F(ControlsTest, ButtonActsOnlyWhileItAndItsWindowTakeInput) {
    form.Button.click();
    form.Button.setEnabled(false);
    form.Button.click();
    form.Button.setEnabled(true);
    form.Frame.setVisible(false);
    form.Button.click();
    form.Frame.setVisible(true);
    form.setEnabled(false);
    form.Button.click();
    form.setEnabled(true);
    host.unload(form);
    form.Button.click();
    EXPECT_EQ(form.buttonClicks, 1);
}

TEST_F(ControlsTest, ModalWindowBlocksTheOthers) {
    SampleForm dialog(host);
    host.show(dialog, ui::Modality::Modal);
    form.Button.click();
    dialog.Button.click();
    EXPECT_EQ(form.buttonClicks, 0);
    EXPECT_EQ(dialog.buttonClicks, 1);
    host.unload(dialog);
    form.Button.click();
    EXPECT_EQ(form.buttonClicks, 1);
}

TEST_F(ControlsTest, ReloadingRestoresTheDesignButKeepsTheFormsOwnMembers) {
    form.Box.setText("alt");
    form.Button.setEnabled(false);
    form.List.addItem("Neu");
    host.unload(form);
    host.show(form, ui::Modality::Modeless);
    EXPECT_EQ(form.Box.text(), "");
    EXPECT_TRUE(form.Button.enabled());
    EXPECT_EQ(form.List.items().size(), 3u);
    EXPECT_EQ(form.loads, 2);
    EXPECT_EQ(form.buttonClicks, 0);
}

TEST_F(ControlsTest, FocusOnlyGoesToUsableControls) {
    form.setFocus(form.Box);
    EXPECT_EQ(form.focus(), &form.Box);
    form.Box.setVisible(false);
    EXPECT_THROW(form.setFocus(form.Box), ui::ControlError);
    form.Frame.setVisible(false);
    EXPECT_THROW(form.setFocus(form.Button), ui::ControlError);
}

TEST_F(ControlsTest, PropertiesSetToTheirValueNotifyNobody) {
    std::vector<ui::Property> changes;
    form.Box.setObserver([&](ui::Control&, ui::Property property) { changes.push_back(property); });
    form.Box.setText("x");
    form.Box.setText("x");
    form.Box.setPasswordChar("#");
    form.Box.setPasswordChar("#");
    form.Box.setVisible(true);
    EXPECT_EQ(changes, (std::vector<ui::Property>{ui::Property::Text, ui::Property::PasswordChar}));
}

}  // namespace
}  // namespace merkbox::testing
