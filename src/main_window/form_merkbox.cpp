#include "main_window/form_merkbox.h"

#include <exception>
#include <string>
#include <utility>

#include "password/rules/password_written_elsewhere.h"
#include "secret/secret_memory.h"
#include "store/store_error.h"
#include "ui/control_error.h"
#include "ui/error_modes.h"
#include "ui/host.h"

namespace merkbox::main_window {

FormMerkbox::FormMerkbox(ui::Host& host, session::Session& session, SecondaryWindows windows)
    : ui::Form(host, "FormMerkbox"),
      session_(session),
      windows_(windows),
      Daten1(session.entries()),
      Daten2(session.passwords()) {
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
    showFields({{0, Text6}, {1, Text5}, {2, Text4}, {0, Text1}, {1, Text2}, {2, Text3}});
}

void FormMerkbox::showFields(std::initializer_list<FieldBox> boxes) {
    std::exception_ptr changedElsewhere;
    for (const FieldBox& target : boxes) {
        ui::attempt([&] {
            try {
                copyField(target.position, target.box);
            } catch (const store::StoreError& error) {
                if (error.cause() != store::StoreErrorCause::PasswordChangedElsewhere) {
                    throw;
                }
                changedElsewhere = std::current_exception();
            }
        });
    }
    if (!changedElsewhere) {
        return;
    }
    for (ui::TextBox* box : {&Text5, &Text4, &Text2, &Text3}) {
        box->setText("");
    }
    ui::attempt([&] {
        password::endIfPasswordWrittenElsewhere(host(),
                                                [&] { std::rethrow_exception(changedElsewhere); });
    });
}

void FormMerkbox::copyField(int position, ui::TextBox& box) {
    store::FieldValue value;
    try {
        value = Daten1.Recordset().Fields(position).Value();
    } catch (const store::StoreError& error) {
        if (error.cause() != store::StoreErrorCause::SealBroken) {
            throw;
        }
        box.setText("");
        return;
    }
    if (!value) {
        box.setText("");
        return;
    }
    // The box keeps its own copy; this one is wiped, whatever becomes of the box.
    const secret::WipedText text(std::move(*value));
    box.setText(text.str());
}

void FormMerkbox::Command1_Click() {
    host().end();
}

void FormMerkbox::Form_QueryUnload() {
    host().end();
}

}  // namespace merkbox::main_window
