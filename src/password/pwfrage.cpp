#include "password/pwfrage.h"

#include <utility>

#include "merged_copies_at_start.h"
#include "password/rules/password_check.h"
#include "secret/secret_memory.h"
#include "start_without_backup.h"
#include "texts/seal_check_text.h"
#include "ui/design_helpers.h"
#include "ui/error_modes.h"
#include "ui/host.h"

namespace merkbox::password {

pwfrage::pwfrage(ui::Host& host, session::Session& session, std::function<void()> unlocked)
    : ui::Form(host, "pwfrage"), session_(&session), unlocked_(std::move(unlocked)) {
    Command3.onClick = [this] { Command3_Click(); };
    Command1.onClick = [this] { Command1_Click(); };
    Textpwfrage.onKeyPress = [this](int code) { Textpwfrage_KeyPress(code); };
}

void pwfrage::Form_Activate() {
    setFocus(Textpwfrage);
}

void pwfrage::Form_QueryUnload() {
    host().end();
}

// The right password opens the vault, so the entries' secrets can be shown. Before the user is
// let in, the session tries every secret once and compares the list of entries with its MAC, so
// that values which do not open and a list changed outside are reported instead of passing
// unseen; it also brings a store of an earlier format up to date. A start that kept no backup
// says so first.
void pwfrage::Command3_Click() {
    session::Session& session = *session_;
    const secret::WipedText typed(Textpwfrage.text());
    checkPassword(
        *this, Textpwfrage, attempts, session.passwords(),
        [&](const std::string& stored, const std::string& password) {
            return session.unlock(stored, password);
        },
        CheckOutcomes{
            [this] { host().end(); },
            [this, &session, &typed] {
                const session::UnlockFindings found = session.settleUnlock(typed.str());
                if (found.seals.allBroken()) {
                    host().messageBox(texts::allSealsBrokenText(found.seals.file), ui::Buttons::Ok,
                                      ui::Icon::Stop);
                    host().end();
                }
                tellOfStartWithoutBackup(host(), session);
                if (found.seals.unreadable() > 0) {
                    host().messageBox(
                        texts::someSealsBrokenText(found.seals.file, found.seals.unreadable()),
                        ui::Buttons::Ok, ui::Icon::Exclamation);
                }
                if (found.list.changed()) {
                    host().messageBox(texts::listChangedText(found.list.file), ui::Buttons::Ok,
                                      ui::Icon::Exclamation);
                }
                // A lock while something was told shuts the store again: the prompt stays.
                if (!session.unlocked()) {
                    return;
                }
                mergeCopiesAtStart(host(), session, typed.str());
                if (!session.unlocked()) {
                    return;
                }
                unlocked_();
                host().unload(*this);
            },
            "3. Versuch: Das Passwort ist ungültig! Das Programm wird abgebrochen.",
            [this] { host().end(); },
        });
}

void pwfrage::Command1_Click() {
    host().end();
}

void pwfrage::Textpwfrage_KeyPress(int code) {
    if (code == ui::kKeyEnter) {
        Command3_Click();
    }
}

void pwfrage::design() {
    clientWidth = 4620;
    clientHeight = 1860;
    borderStyle = ui::BorderStyle::FixedDialog;
    startPosition = ui::StartPosition::CenterScreen;
    backColor = ui::kLightGrey;
    icon = "password";

    ui::place(Frame1, 120, 120, 2895, 1575, 0);
    ui::place(Textpwfrage, 150, 720, 2595, 315, 1, &Frame1);
    ui::makeSecretBox(Textpwfrage, "*");
    Textpwfrage.maxLength = 12;
    ui::place(Label1, 3135, 180, 1365, 465, 2);
    Label1.setCaption("Merkbox");
    Label1.font = ui::arial(14.25, true);
    ui::place(Label2, 150, 360, 2595, 255, 3, &Frame1);
    Label2.setCaption("Bitte gültiges Passwort eingeben ");
    ui::placePictureButton(Command1, 4005, 1290, 4, " Fenster schließen ", "close_window");
    ui::placePictureButton(Command3, 3495, 1290, 5, " Passwort prüfen  ", "check_password");
}

}  // namespace merkbox::password
