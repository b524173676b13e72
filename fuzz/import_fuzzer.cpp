// The libFuzzer target for the import: any bytes as a CSV file. The reader and the layout
// recognition must refuse what they cannot read with a CsvError naming a line, never crash; the
// names the import gives must all differ and none be empty; and what they read must come back
// the same when exported as Merkbox exports and read again, and a second import of that export
// must find every entry already there.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "exchange/csv_reader.h"
#include "exchange/entry_names.h"
#include "exchange/export_layouts.h"
#include "exchange/import_table.h"
#include "exchange/web_address.h"

namespace {

namespace exchange = merkbox::exchange;
using exchange::viewOf;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

merkbox::secret::SecretString exported(const exchange::ImportTable& table,
                                       exchange::ExportLayout layout, std::size_t& written) {
    merkbox::secret::SecretString text;
    exchange::appendExportHeader(text, layout);
    written = 0;
    for (const auto& row : table.rows) {
        const auto refusal = exchange::appendExportRow(
            text, layout, viewOf(row.entry.name), viewOf(row.entry.account), viewOf(row.entry.pin));
        written += refusal == exchange::ExportRefusal::None ? 1 : 0;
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
        std::size_t written = 0;
        exchange::ImportTable again = exchange::readImport(exported(table, layout, written));
        check(again.rows.size() == written);
        std::size_t next = 0;
        for (const auto& row : table.rows) {
            if (layout == exchange::ExportLayout::Chrome &&
                !exchange::webAddressOf(viewOf(row.entry.name))) {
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
