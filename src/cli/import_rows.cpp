#include "cli/import_rows.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

#include "cli/csv_reader.h"

namespace merkbox::cli {

namespace {

// A layout as its header names its columns (in lower case); the columns Merkbox takes, and those
// whose content it cannot keep.
struct ImportLayout {
    std::string_view name;
    std::vector<std::string_view> columns;
    std::vector<std::string_view> optional;
    std::string_view nameColumn;
    std::string_view accountColumn;
    std::string_view pinColumn;
    std::string_view urlColumn;
    std::vector<std::string_view> lostColumns;
};

const std::array<ImportLayout, 4>& importLayouts() {
    static const std::array<ImportLayout, 4> layouts = {{
        {"KeePassXC",
         {"group", "title", "username", "password", "url", "notes", "totp", "icon", "last modified",
          "created"},
         {},
         "title",
         "username",
         "password",
         "url",
         {"url", "notes", "totp"}},
        {"Bitwarden",
         {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri",
          "login_username", "login_password", "login_totp"},
         {},
         "name",
         "login_username",
         "login_password",
         "login_uri",
         {"notes", "fields", "login_uri", "login_totp"}},
        {"Chrome",
         {"name", "url", "username", "password"},
         {"note"},
         "name",
         "username",
         "password",
         "url",
         {"url", "note"}},
        {"Firefox",
         {"url", "username", "password", "httprealm", "formactionorigin", "guid", "timecreated",
          "timelastused", "timepasswordchanged"},
         {},
         "",
         "username",
         "password",
         "url",
         {"url", "httprealm", "formactionorigin"}},
    }};
    return layouts;
}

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

// Where each column of the layout lies in the file; nothing when the header is not the layout's.
std::optional<std::vector<std::string>> matchHeader(const ImportLayout& layout,
                                                    const std::vector<std::string>& header) {
    std::vector<std::string> names = header;
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
        return std::nullopt;
    }
    for (const auto& column : layout.columns) {
        if (!std::binary_search(names.begin(), names.end(), std::string(column))) {
            return std::nullopt;
        }
    }
    for (const auto& name : names) {
        const bool known =
            std::find(layout.columns.begin(), layout.columns.end(), name) != layout.columns.end() ||
            std::find(layout.optional.begin(), layout.optional.end(), name) !=
                layout.optional.end();
        if (!known) {
            return std::nullopt;
        }
    }
    return header;
}

std::string layoutList() {
    std::string list;
    const auto& layouts = importLayouts();
    for (std::size_t index = 0; index < layouts.size(); ++index) {
        list += index == 0 ? "" : index + 1 == layouts.size() ? " und " : ", ";
        list += std::string(layouts[index].name) + " (";
        for (std::size_t column = 0; column < layouts[index].columns.size(); ++column) {
            list += (column == 0 ? "" : ",") + std::string(layouts[index].columns[column]);
        }
        for (const auto& column : layouts[index].optional) {
            list += ",[" + std::string(column) + "]";
        }
        list += ")";
    }
    return list;
}

// The host of an address, as a name for an entry that has none.
std::string hostOf(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    url = url.substr(0, url.find_first_of("/?#"));
    if (const auto user = url.rfind('@'); user != std::string_view::npos) {
        url.remove_prefix(user + 1);
    }
    if (!url.empty() && url.front() != '[') {
        url = url.substr(0, url.find(':'));
    }
    return std::string(url);
}

std::size_t columnOf(const std::vector<std::string>& header, std::string_view name) {
    const auto found = std::find(header.begin(), header.end(), std::string(name));
    return found == header.end() ? header.size() : static_cast<std::size_t>(found - header.begin());
}

}  // namespace

void wipeEntry(store::PlainEntry& entry) {
    for (store::FieldValue* value : {&entry.name, &entry.account, &entry.pin}) {
        if (*value) {
            secret::wipe(**value);
        }
    }
}

ImportTable::~ImportTable() {
    for (ImportedRow& row : rows) {
        wipeEntry(row.entry);
    }
}

PlainEntries::~PlainEntries() {
    for (store::PlainEntry& entry : entries_) {
        wipeEntry(entry);
    }
}

ImportTable readImport(const secret::SecretString& text) {
    CsvRows rows = readCsv(text);
    if (rows.empty()) {
        throw CsvError(1, "Die Datei ist leer.");
    }
    std::vector<std::string> header;
    for (const auto& field : rows.front().fields) {
        header.push_back(lowerTrimmed(field));
    }
    const ImportLayout* layout = nullptr;
    for (const auto& candidate : importLayouts()) {
        if (matchHeader(candidate, header)) {
            layout = &candidate;
            break;
        }
    }
    if (layout == nullptr) {
        throw CsvError(1,
                       "Die Kopfzeile passt zu keinem bekannten Aufbau. Merkbox liest die "
                       "CSV-Dateien von " +
                           layoutList() + ", auch seine eigenen.");
    }
    ImportTable table;
    table.layout = std::string(layout->name);
    const std::size_t nameColumn = columnOf(header, layout->nameColumn);
    const std::size_t accountColumn = columnOf(header, layout->accountColumn);
    const std::size_t pinColumn = columnOf(header, layout->pinColumn);
    const std::size_t urlColumn = columnOf(header, layout->urlColumn);
    table.rows.reserve(rows.size());
    for (std::size_t index = 1; index < rows.size(); ++index) {
        const auto& fields = rows[index].fields;
        // Each value is made in its place in the table's own wiped storage: no temporary copy of
        // a secret is left behind.
        ImportedRow& row = table.rows.emplace_back();
        const auto fill = [&](store::FieldValue& value, std::size_t column) {
            if (column < fields.size()) {
                value.emplace(fields[column].data(), fields[column].size());
            } else {
                value.emplace();
            }
        };
        fill(row.entry.name, nameColumn);
        fill(row.entry.account, accountColumn);
        fill(row.entry.pin, pinColumn);
        if (row.entry.name->empty() && urlColumn < fields.size()) {
            row.entry.name =
                hostOf(std::string_view(fields[urlColumn].data(), fields[urlColumn].size()));
        }
        if (row.entry.name->empty()) {
            row.entry.name = "Zeile " + std::to_string(rows[index].line);
        }
        for (const auto& lost : layout->lostColumns) {
            const std::size_t column = columnOf(header, lost);
            row.lossy = row.lossy || (column < fields.size() && !fields[column].empty());
        }
    }
    return table;
}

}  // namespace merkbox::cli
