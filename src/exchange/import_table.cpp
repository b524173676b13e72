#include "exchange/import_table.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

#include "exchange/csv_reader.h"
#include "exchange/import_layouts.h"

namespace merkbox::exchange {

namespace {

std::string lowerTrimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && lowerTrimmed(text) == lower;
}

// KeePassXC writes the group as the path from the root group ("Root/Banken"); its Recycle Bin
// lies right below the root, named in the language the database was made in.
bool inRecycleBin(std::string_view group) {
    const auto first = group.find('/');
    if (first == std::string_view::npos) {
        return false;
    }
    const std::string_view below = group.substr(first + 1);
    const std::string_view bin = below.substr(0, below.find('/'));
    return bin == "Recycle Bin" || bin == "Papierkorb";
}

// A group below the root says something about the entry; the root alone says nothing.
bool keepsAGroup(KindRule rule, std::string_view group) {
    if (rule == KindRule::KeePassXCGroup) {
        return group.find('/') != std::string_view::npos;
    }
    return !group.empty();
}

// What a row is, by the layout's rule; nothing for a login.
std::optional<SkippedKind> kindOf(KindRule rule, std::string_view kind, std::string_view address,
                                  std::string_view group) {
    switch (rule) {
        case KindRule::AllLogins:
        case KindRule::OnePasswordFields:
            return std::nullopt;
        case KindRule::BitwardenType:
        case KindRule::ProtonPassType: {
            const std::string type = lowerTrimmed(kind);
            if (type.empty() || type == "login") {
                return std::nullopt;
            }
            if (type == "note" || type == "securenote") {
                return SkippedKind::Note;
            }
            if (type == "card" || type == "creditcard") {
                return SkippedKind::Card;
            }
            if (type == "identity") {
                return SkippedKind::Identity;
            }
            if (type == "alias") {
                return SkippedKind::Alias;
            }
            return SkippedKind::OtherKind;
        }
        case KindRule::LastPassUrl:
            return equalsIgnoringCase(address, "http://sn") ? std::optional(SkippedKind::Note)
                                                            : std::nullopt;
        case KindRule::KeePassXCGroup:
            return inRecycleBin(group) ? std::optional(SkippedKind::RecycleBin) : std::nullopt;
    }
    return std::nullopt;
}

constexpr unsigned bitOf(LeftBehind kind) {
    return static_cast<unsigned>(kind);
}

}  // namespace

std::string hostOf(std::string_view address) {
    // Some keepers put several addresses into one field.
    address = address.substr(0, address.find_first_of(" ,;\t\r\n"));
    if (const auto scheme = address.find("://"); scheme != std::string_view::npos) {
        address.remove_prefix(scheme + 3);
    }
    address = address.substr(0, address.find_first_of("/?#"));
    if (const auto user = address.rfind('@'); user != std::string_view::npos) {
        address.remove_prefix(user + 1);
    }
    if (address.starts_with('[')) {
        // An IPv6 address has colons of its own: a port follows its closing bracket.
        if (const auto close = address.find(']'); close != std::string_view::npos) {
            address = address.substr(0, close + 1);
        }
    } else {
        address = address.substr(0, address.find(':'));
    }
    return std::string(address);
}

ImportTable readImport(const secret::SecretString& text) {
    std::vector<std::string> header;
    std::optional<RecognisedLayout> recognised;
    const CsvRows rows = readCsv(text, [&](const CsvRow& first) {
        for (const auto& field : first.fields) {
            header.push_back(lowerTrimmed(viewOf(field)));
        }
        for (std::size_t column = 0; column < header.size(); ++column) {
            if (!header[column].empty() &&
                std::find(header.begin() + static_cast<std::ptrdiff_t>(column) + 1, header.end(),
                          header[column]) != header.end()) {
                throw CsvError(first.line, "Die Spalte „" + header[column] +
                                               "“ steht zweimal in der Kopfzeile.");
            }
        }
        recognised = recogniseLayout(header);
        if (!recognised) {
            throw CsvError(first.line, "Die Kopfzeile passt zu keinem bekannten Aufbau.",
                           "Merkbox liest die CSV-Dateien dieser Programme, auch seine eigenen:\n" +
                               knownLayoutList());
        }
    });
    if (rows.empty()) {
        throw CsvError(1, "Die Datei ist leer.");
    }
    const ImportLayout& layout = *recognised->layout;
    const std::vector<ColumnRole>& roles = recognised->roles;
    const auto firstOf = [&](ColumnRole role) {
        // The layout's own order: its first address is the one a name is taken from.
        for (const auto* group : {&layout.columns, &layout.optional}) {
            for (const LayoutColumn& column : *group) {
                if (column.role == role) {
                    const auto at = std::find(header.begin(), header.end(), column.header);
                    if (at != header.end()) {
                        return static_cast<std::size_t>(at - header.begin());
                    }
                }
            }
        }
        return header.size();
    };
    const std::size_t nameColumn = firstOf(ColumnRole::Name);
    const std::size_t accountColumn = firstOf(ColumnRole::Account);
    const std::size_t secondAccountColumn = firstOf(ColumnRole::SecondAccount);
    const std::size_t pinColumn = firstOf(ColumnRole::Pin);
    const std::size_t addressColumn = firstOf(ColumnRole::Address);
    const std::size_t kindColumn = firstOf(ColumnRole::Kind);
    const std::size_t groupColumn = firstOf(ColumnRole::Group);

    ImportTable table;
    table.layout = std::string(layout.name);
    table.rows.reserve(rows.size());
    for (std::size_t index = 1; index < rows.size(); ++index) {
        const auto& fields = rows[index].fields;
        const auto field = [&](std::size_t column) {
            return column < fields.size() ? viewOf(fields[column]) : std::string_view();
        };
        if (const auto skipped =
                kindOf(layout.kinds, field(kindColumn), field(addressColumn), field(groupColumn))) {
            ++table.skipped[static_cast<std::size_t>(*skipped)];
            continue;
        }
        const std::string_view account =
            field(accountColumn).empty() ? field(secondAccountColumn) : field(accountColumn);
        const bool noLogin =
            account.empty() && field(pinColumn).empty() && field(addressColumn).empty();
        if (noLogin && field(nameColumn).empty()) {
            ++table.skipped[static_cast<std::size_t>(SkippedKind::Empty)];
            continue;
        }
        if (layout.kinds == KindRule::OnePasswordFields && noLogin) {
            ++table.skipped[static_cast<std::size_t>(SkippedKind::OtherKind)];
            continue;
        }
        // Each value is made in its place in the table's own wiped storage: no temporary copy
        // of a secret is left behind.
        ImportedRow& row = table.rows.emplace_back();
        row.line = rows[index].line;
        row.entry.name.assign(field(nameColumn));
        row.entry.account.assign(account);
        row.entry.pin.assign(field(pinColumn));
        if (row.entry.name.empty()) {
            row.named = false;
            const std::string host = hostOf(field(addressColumn));
            row.entry.name.assign(!host.empty()      ? std::string_view(host)
                                  : !account.empty() ? account
                                                     : kNoName);
        }
        for (std::size_t column = 0; column < roles.size() && column < fields.size(); ++column) {
            const std::string_view value = field(column);
            if (value.empty()) {
                continue;
            }
            switch (roles[column]) {
                case ColumnRole::Address:
                    row.leftBehind |= bitOf(LeftBehind::Address);
                    break;
                case ColumnRole::Notes:
                    row.leftBehind |= bitOf(LeftBehind::Notes);
                    break;
                case ColumnRole::Group:
                    row.leftBehind |=
                        keepsAGroup(layout.kinds, value) ? bitOf(LeftBehind::Group) : 0U;
                    break;
                case ColumnRole::Totp:
                    row.leftBehind |= bitOf(LeftBehind::Totp);
                    break;
                case ColumnRole::OtherField:
                    row.leftBehind |= bitOf(LeftBehind::OtherField);
                    break;
                case ColumnRole::SecondAccount:
                    row.leftBehind |= value != account ? bitOf(LeftBehind::OtherField) : 0U;
                    break;
                default:
                    break;
            }
        }
    }
    return table;
}

}  // namespace merkbox::exchange
