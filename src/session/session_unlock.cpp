#include <string>

#include "failure/operation_failure.h"
#include "secret/secret_memory.h"
#include "session/session.h"

namespace merkbox::session {

namespace {

// A step that fails is left out, as the windows' continue-on-error does; the checks then report
// nothing and every field reports for itself.
template <typename Step>
void leaveOutOnFailure(Step&& step) {
    try {
        step();
    } catch (const OperationFailure&) {
        // Left out by design.
    }
}

}  // namespace

UnlockFindings Session::settleUnlock(std::string_view password, BeforeUpgrade before) {
    UnlockFindings found;
    leaveOutOnFailure([&] { found.seals = checkSeals(); });
    if (found.seals.allBroken()) {
        // A key that opens nothing here may be another store's: it goes at once.
        lock();
        return found;
    }
    leaveOutOnFailure([&] { found.list = checkListMac(); });
    leaveOutOnFailure([&] {
        // Without the backup, the store stays in its format this time.
        if (before == BeforeUpgrade::KeepBackup) {
            keepBackup();
        }
        upgrade(password);
    });
    // The upgrade may have sealed the current entry anew under a new key.
    leaveOutOnFailure([&] { rereadCurrentEntry(); });
    return found;
}

UnlockOutcome Session::unlockStore(std::string_view password) {
    UnlockOutcome outcome;
    const std::string record = storedPasswordRecord();
    if (!holdsMasterPassword(record)) {
        outcome.result = UnlockResult::NoPassword;
        return outcome;
    }
    const bool opened = vault().unlock(record, password);
    // The key derivation has had the password on its stack.
    secret::scrubStack();
    if (!opened) {
        outcome.result = UnlockResult::WrongPassword;
        return outcome;
    }
    outcome.findings = settleUnlock(password, BeforeUpgrade::KeepBackup);
    outcome.result =
        outcome.findings.seals.allBroken() ? UnlockResult::AllSealsBroken : UnlockResult::Unlocked;
    return outcome;
}

}  // namespace merkbox::session
