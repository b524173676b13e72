#include "main_window/form_merkbox.h"
#include "texts/restore_offer_text.h"
#include "texts/store_error_text.h"
#include "ui/host.h"

namespace merkbox::main_window {

// The way back for a user who never opens a terminal: the newest readable generation, put back
// as `merkbox --restore` does, after which the start goes on as any start.
store::Database FormMerkbox::openRestoredStore(const store::StoreError& failure) {
    const std::optional<session::BackupInfo> backup = session_.backupForFailedStart(failure);
    if (!backup) {
        endStart(texts::storeErrorText(failure) +
                 texts::restoreHintText(session_.newestReadableBackup()));
    }
    if (host().messageBox(texts::restoreQuestionText(failure, *backup), ui::Buttons::YesNo,
                          ui::Icon::Exclamation, ui::DefaultButton::Second) != ui::Answer::Yes) {
        host().end();
    }
    try {
        const session::RestoreResult result = session_.restoreAtStart(backup->file);
        if (result != session::RestoreResult::Restored &&
            result != session::RestoreResult::RestoredWhereNoStoreWas) {
            endStart(texts::restoreFailedText(backup->file, texts::restoreRefusalText(result)));
        }
    } catch (const store::StoreError& error) {
        endStart(texts::restoreFailedText(backup->file, texts::storeErrorText(error)));
    }
    try {
        return session_.open();
    } catch (const store::StoreError& error) {
        endStart(texts::storeErrorText(error));
    }
}

void FormMerkbox::endStart(const std::string& text) {
    host().messageBox(text + "\r\n\r\nMerkbox wird beendet.", ui::Buttons::Ok, ui::Icon::Stop);
    host().end();
}

}  // namespace merkbox::main_window
