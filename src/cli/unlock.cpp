#include "unlock.h"

#include <string_view>

#include "store/schema.h"
#include "store/store_error.h"
#include "texts/store_error_text.h"

namespace merkbox::cli {

bool unlockForCommand(session::Session& session, std::optional<store::Database>& database,
                      CommandContext& context, const std::string& nothingDone) {
    std::string record;
    try {
        database.emplace(session.openExisting());
        record = session.storedPasswordRecord();
    } catch (const store::StoreError& error) {
        context.err << "merkbox: " << texts::storeErrorText(error) << " " << nothingDone << "\n";
        return false;
    }
    if (record.empty() || record == store::kNoPasswordSentinel) {
        context.err << "merkbox: In der Datei „" << store::kStoreFileName
                    << "“ ist noch kein Master-Passwort gespeichert. " << nothingDone << "\n";
        return false;
    }
    auto password = context.askPassword("Master-Passwort: ");
    if (!password) {
        context.err << "merkbox: Es wurde kein Master-Passwort eingegeben. " << nothingDone << "\n";
        return false;
    }
    const bool unlocked =
        session.vault().unlock(record, std::string_view(password->data(), password->size()));
    secret::wipe(*password);
    if (!unlocked) {
        context.err << "merkbox: Das Master-Passwort ist falsch. " << nothingDone << "\n";
        return false;
    }
    return true;
}

}  // namespace merkbox::cli
