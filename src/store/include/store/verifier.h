#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "store/data_key.h"

namespace merkbox::store {

// How much work deriving a key from the master password costs (Argon2id).
struct KdfCost {
    unsigned long long passes = 0;
    std::size_t memoryBytes = 0;
    bool operator==(const KdfCost&) const = default;
};

// libsodium's MODERATE level: about 0.6 s per guess here, so a stolen store resists guessing.
KdfCost productionCost();
// The most a stored verifier may ask for, four times the production cost in passes and in
// memory: a dearer one would stall every try and is no verifier of this program.
KdfCost costCeiling();

// The password record's text once a master password exists: the verifier, which holds the data
// key wrapped under the key derived from the password, followed by the list MAC:
//   merkbox-v2$passes$memory$salt$nonce$wrapped key$l1.mac
// The tag, the cost and the salt are authenticated by the wrap. Stores of the first format, from
// before the list MAC, hold a verifier tagged merkbox-v1 and no MAC; the first unlock wraps the
// key anew as merkbox-v2 and adds the MAC. A merkbox-v2 verifier without a MAC therefore means
// that the MAC was taken off outside Merkbox.
struct PasswordRecord {
    std::string verifier;
    std::optional<std::string> listMac;  // its bytes
};

// Reads a password record's text; Damaged unless it is a verifier within the cost ceiling,
// with or without a well-formed list MAC.
PasswordRecord parsePasswordRecord(std::string_view text);
// The text for a verifier and the MAC over the list it goes with.
std::string passwordRecordText(std::string_view verifier, std::string_view listMac);

// The data key wrapped under the key that the master password (trimmed of blanks) gives at this
// cost, with a fresh salt and nonce, in today's format.
std::string wrapDataKey(const DataKey& key, std::string_view password, KdfCost cost);
// The data key a verifier of either format holds, if the password opens it; Damaged when it is no
// verifier.
std::optional<DataKey> unwrapDataKey(std::string_view verifier, std::string_view password);
// The cost a verifier was made with.
KdfCost costOf(std::string_view verifier);
// Whether a verifier is of the first format, which went without a list MAC.
bool isFirstFormatVerifier(std::string_view verifier);

// Leading and trailing blanks (the space character only) removed, as the password checks do.
std::string_view trimBlanks(std::string_view text);

}  // namespace merkbox::store
