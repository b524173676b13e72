// The libFuzzer target for the import: any bytes as a CSV file. The reader and the layout
// recognition must refuse what they cannot read with a CsvError naming a line, never crash; the
// names the import gives must all differ and none be empty; and what they read must come back
// the same when exported as Merkbox exports and read again, and a second import of that export
// must find every entry already there.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "exchange/csv_reader.h"
#include "exchange/entry_names.h"
#include "exchange/export_layouts.h"
#include "exchange/import_table.h"

namespace {

namespace exchange = merkbox::exchange;
using exchange::viewOf;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The table as the export writes it; which rows the layout took.
merkbox::secret::SecretString exported(const exchange::ImportTable& table,
                                       exchange::ExportLayout layout, std::vector<bool>& taken) {
    merkbox::secret::SecretString text;
    exchange::appendExportHeader(text, layout);
    taken.clear();
    for (const auto& row : table.rows) {
        const auto refusal = exchange::appendExportRow(
            text, layout, viewOf(row.entry.name), viewOf(row.entry.account), viewOf(row.entry.pin));
        taken.push_back(refusal == exchange::ExportRefusal::None);
        // Only the layout that needs a web address refuses a row, and only for what it lacks.
        check(refusal == exchange::ExportRefusal::None || layout == exchange::ExportLayout::Chrome);
        check(refusal != exchange::ExportRefusal::NoPassword || row.entry.pin.empty());
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const merkbox::secret::SecretString text(reinterpret_cast<const char*>(data), size);
    exchange::ImportTable table;
    try {
        table = exchange::readImport(text);
    } catch (const exchange::CsvError& error) {
        check(error.line() >= 1);
        return 0;
    }
    exchange::EntryNames names;
    std::set<std::string> given;
    for (auto& row : table.rows) {
        check(!row.entry.name.empty());  // every entry needs a name for the list
        if (names.place(row.entry) != exchange::EntryNames::Placement::AlreadyThere) {
            check(given.insert(std::string(viewOf(row.entry.name))).second);
        }
    }
    for (const auto layout : {exchange::ExportLayout::KeePassXC, exchange::ExportLayout::Bitwarden,
                              exchange::ExportLayout::Chrome}) {
        std::vector<bool> taken;
        exchange::ImportTable again = exchange::readImport(exported(table, layout, taken));
        check(again.rows.size() ==
              static_cast<std::size_t>(std::count(taken.begin(), taken.end(), true)));
        std::size_t next = 0;
        for (std::size_t index = 0; index < table.rows.size(); ++index) {
            const auto& row = table.rows[index];
            if (!taken[index]) {
                continue;
            }
            auto& other = again.rows[next++].entry;
            check(row.entry.name == other.name && row.entry.account == other.account &&
                  row.entry.pin == other.pin);
            check(names.place(other) == exchange::EntryNames::Placement::AlreadyThere);
        }
    }
    return 0;
}
