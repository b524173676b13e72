#include "main_window/form_merkbox.h"

#include <string>

#include "store/master_password.h"
#include "store/schema.h"
#include "ui/control_error.h"
#include "ui/error_modes.h"
#include "ui/host.h"

namespace merkbox::main_window {

FormMerkbox::FormMerkbox(ui::Host& host, std::unique_ptr<store::Engine> engine,
                         SecondaryWindows windows)
    : ui::Form(host, "FormMerkbox"),
      engine_(std::move(engine)),
      windows_(windows),
      Daten1(*engine_, std::string(store::kStoreFileName), std::string(store::kEntriesTable)),
      Daten2(*engine_, std::string(store::kStoreFileName), std::string(store::kPasswordTable)) {
    Command1.onClick = [this] { Command1_Click(); };
    Combo1.onClick = [this] { Combo1_Click(); };
    Command4.onClick = [this] { Command4_Click(); };
    Command5.onClick = [this] { Command5_Click(); };
    Command2.onClick = [this] { Command2_Click(); };
    Command3.onClick = [this] { Command3_Click(); };
    Command6.onClick = [this] { Command6_Click(); };
    Command7.onClick = [this] { Command7_Click(); };
    Command8.onClick = [this] { Command8_Click(); };
    Check1.onClick = [this] { Check1_Click(); };
    Command9.onClick = [this] { Command9_Click(); };
    Command10.onClick = [this] { Command10_Click(); };
    Text1.onKeyPress = [this](int code) { Text1_KeyPress(code); };
    Text2.onKeyPress = [this](int code) { Text2_KeyPress(code); };
    Text3.onKeyPress = [this](int code) { Text3_KeyPress(code); };
    Text7.onKeyPress = [this](int code) { Text7_KeyPress(code); };
}

void FormMerkbox::showCurrentEntry() {
    ui::attempt([&] { copyField(0, Text6); });
    ui::attempt([&] { copyField(1, Text5); });
    ui::attempt([&] { copyField(2, Text4); });
    ui::attempt([&] { copyField(0, Text1); });
    ui::attempt([&] { copyField(1, Text2); });
    ui::attempt([&] { copyField(2, Text3); });
}

void FormMerkbox::copyField(int position, ui::TextBox& box) {
    store::FieldValue value = Daten1.Recordset().Fields(position).Value();
    if (!value) {
        throw ui::ControlError(box.name() + ": the field holds no value");
    }
    box.setText(*value);
}

void FormMerkbox::loadShownSecrets() {
    ui::attempt([&] { copyField(1, Text5); });
    ui::attempt([&] { copyField(2, Text4); });
    ui::attempt([&] { copyField(1, Text2); });
    ui::attempt([&] { copyField(2, Text3); });
}

store::SealCheck FormMerkbox::checkSeals() {
    return store::checkSeals(*engine_->connectionFor(std::string(store::kStoreFileName)),
                             engine_->vault());
}

store::ListMacCheck FormMerkbox::checkListMac() {
    return store::checkListMac(*engine_->connectionFor(std::string(store::kStoreFileName)),
                               engine_->vault());
}

void FormMerkbox::upgradeStore(const std::string& password) {
    ui::attempt([&] {
        store::upgradeStore(*engine_->connectionFor(std::string(store::kStoreFileName)),
                            engine_->vault(), password);
    });
    // The upgrade may have sealed the shown entry anew under a new key: it is read again.
    ui::attempt([&] {
        store::RecordSet& entries = Daten1.Recordset();
        if (!entries.Eof()) {
            entries.SetBookmark(entries.GetBookmark());
        }
    });
}

void FormMerkbox::Command1_Click() {
    host().end();
}

void FormMerkbox::Form_QueryUnload() {
    host().end();
}

}  // namespace merkbox::main_window
