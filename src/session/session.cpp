#include "session/session.h"

#include <utility>

#include "store/master_password.h"
#include "store/schema.h"
#include "store/startup.h"

namespace merkbox::session {

Session::Session(std::unique_ptr<store::Engine> engine)
    : engine_(std::move(engine)),
      entries_(*engine_, std::string(store::kStoreFileName), std::string(store::kEntriesTable)),
      passwords_(*engine_, std::string(store::kStoreFileName), std::string(store::kPasswordTable)) {
}

store::Database Session::open() {
    return store::openStoreAtStartup(*engine_);
}

bool Session::unlock(const std::string& verifier, const std::string& password) {
    return vault().unlock(verifier, password);
}

bool Session::opens(const std::string& verifier, const std::string& password) {
    return store::Vault::opens(verifier, password);
}

const store::Connection& Session::storeConnection() {
    return *engine_->connectionFor(std::string(store::kStoreFileName));
}

store::SealCheck Session::checkSeals() {
    return store::checkSeals(storeConnection(), vault());
}

store::ListMacCheck Session::checkListMac() {
    return store::checkListMac(storeConnection(), vault());
}

void Session::upgrade(std::string_view password) {
    store::upgradeStore(storeConnection(), vault(), password);
}

void Session::rereadCurrentEntry() {
    store::RecordSet& records = entries_.Recordset();
    if (!records.Eof()) {
        records.SetBookmark(records.GetBookmark());
    }
}

void Session::saveFirstPassword(std::string_view password) {
    store::saveFirstPassword(passwords_.Recordset().connection(), vault(), password);
}

void Session::changePassword(std::string_view password) {
    store::changePassword(passwords_.Recordset().connection(), vault(), password);
}

}  // namespace merkbox::session
