#include "unlock.h"

#include "command_failure.h"
#include "texts/seal_check_text.h"

namespace merkbox::cli {

namespace {

const std::string kNoPasswordStored =
    "In der Datei „Merkbox.mdb“ ist noch kein Master-Passwort gespeichert.";

}  // namespace

secret::SecretString askMasterPassword(CommandContext& context, const std::string& prompt) {
    auto password = context.askPassword(prompt);
    // An empty line is no password, as an empty box is none in the windows.
    if (!password || password->empty()) {
        throw CommandFailure("Es wurde kein Master-Passwort eingegeben.");
    }
    return std::move(*password);
}

void unlockForCommand(session::Session& session, CommandContext& context) {
    session.openExisting();
    unlockOpenedStore(session, context);
}

void unlockOpenedStore(session::Session& session, CommandContext& context) {
    if (!session.hasMasterPassword()) {
        throw CommandFailure(kNoPasswordStored);
    }
    secret::SecretString password = askMasterPassword(context, "Master-Passwort: ");
    try {
        unlockOpenedStoreWith(session, context, std::string_view(password.data(), password.size()));
    } catch (...) {
        secret::wipe(password);
        throw;
    }
    secret::wipe(password);
}

void unlockOpenedStoreWith(session::Session& session, CommandContext& context,
                           std::string_view password) {
    if (!session.hasMasterPassword()) {
        throw CommandFailure(kNoPasswordStored);
    }
    const session::UnlockOutcome outcome = session.unlockStore(password);
    switch (outcome.result) {
        case session::UnlockResult::Unlocked:
            break;
        case session::UnlockResult::NoPassword:
            throw CommandFailure(kNoPasswordStored);
        case session::UnlockResult::WrongPassword:
            throw CommandFailure("Das Master-Passwort ist falsch.");
        case session::UnlockResult::AllSealsBroken:
            throw CommandFailure(texts::allSealsBrokenText(outcome.findings.seals.file));
    }
    const session::UnlockFindings& found = outcome.findings;
    if (found.seals.unreadable() > 0) {
        report(context.err, texts::someSealsBrokenText(found.seals.file, found.seals.unreadable()));
    }
    if (found.list.changed()) {
        report(context.err, texts::listChangedText(found.list.file));
    }
}

}  // namespace merkbox::cli
