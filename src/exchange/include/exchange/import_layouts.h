#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace merkbox::exchange {

// What a column of another keeper's CSV file holds, as far as the import is concerned.
enum class ColumnRole {
    Name,
    Account,
    // A second account column (Proton Pass's e-mail beside its user name): taken where the first
    // is empty, kept as another field where both differ.
    SecondAccount,
    Pin,
    Address,
    Notes,
    Group,
    Totp,
    OtherField,
    // The item's kind (Bitwarden's and Proton Pass's type): which rows are logins.
    Kind,
    // What the keeper keeps about the item rather than in it (times, icons, favourites, ids):
    // nothing of the user's data is lost with it.
    Bookkeeping,
};

struct LayoutColumn {
    std::string_view header;  // in lower case
    ColumnRole role;
};

// How a layout's rows tell what they are.
enum class KindRule {
    AllLogins,
    BitwardenType,   // login, note, card, identity, sshkey
    ProtonPassType,  // login, note, alias, creditCard, identity
    LastPassUrl,     // secure notes have the address http://sn
    KeePassXCGroup,  // entries in the Recycle Bin below the root group are deleted ones
    // 1Password writes its other items (notes, cards, networks) as rows without address, user
    // name and password.
    OnePasswordFields,
};

// A CSV layout of another keeper, as its header names its columns.
struct ImportLayout {
    std::string_view name;  // as the messages name it
    std::vector<LayoutColumn> columns;
    std::vector<LayoutColumn> optional;
    KindRule kinds = KindRule::AllLogins;
    // The header as the keeper writes it, for the list of known layouts.
    std::string_view header;
};

// Every layout the import knows, Merkbox's own exports among them.
const std::vector<ImportLayout>& importLayouts();

// Where each column of a recognised header lies, by role; columns of no role the layout knows
// count as other fields.
struct RecognisedLayout {
    const ImportLayout* layout = nullptr;
    std::vector<ColumnRole> roles;  // one per column of the file
};

// The layout a header is written in, case and order of the columns free: the one whose
// columns the header holds most completely; a header may hold columns beyond the layout's.
// Nothing where no layout's columns are all there, or a column name comes twice.
std::optional<RecognisedLayout> recogniseLayout(const std::vector<std::string>& header);

// The known layouts, one per line ("  KeePassXC: Group,Title,…\n"), for a header of none.
std::string knownLayoutList();

}  // namespace merkbox::exchange
