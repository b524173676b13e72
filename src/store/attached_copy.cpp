#include "attached_copy.h"

#include <string_view>

#include "store/private_file.h"
#include "store/store_error.h"

namespace merkbox::store {

AttachedCopy::AttachedCopy(const Connection& source, const std::filesystem::path& copy,
                           const DatabaseKey& key)
    : source_(source) {
    createPrivateFile(copy);
    KeyText keyText = key.keyFor(source.file());
    Statement attach = source.prepare("ATTACH DATABASE ?1 AS merkbox_copy KEY ?2");
    attach.bind(1, std::string_view(copy.native()));
    attach.bind(2, keyText.view());
    attach.step();
    try {
        source.keepStoreFormat("merkbox_copy");
        source.execute("PRAGMA merkbox_copy.journal_mode = OFF");
        source.execute("PRAGMA merkbox_copy.synchronous = OFF");
    } catch (...) {
        try {
            detach();
        } catch (const StoreError&) {
            // Closing the connection detaches it as well.
        }
        throw;
    }
}

AttachedCopy::~AttachedCopy() {
    if (attached_) {
        try {
            detach();
        } catch (const StoreError&) {
            // Closing the connection detaches it as well.
        }
    }
}

void AttachedCopy::exportStore() const {
    source_.execute("SELECT sqlcipher_export('merkbox_copy')");
}

void AttachedCopy::detach() {
    attached_ = false;
    source_.execute("DETACH DATABASE merkbox_copy");
}

}  // namespace merkbox::store
