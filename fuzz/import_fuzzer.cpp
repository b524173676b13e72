// The libFuzzer target for the import: any bytes as a CSV file. The reader and the layout
// recognition must refuse what they cannot read with a CsvError naming a line, never crash; and
// what they read must come back the same when written as Merkbox writes CSV and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/csv.h"
#include "cli/csv_reader.h"
#include "cli/import_rows.h"

namespace {

using merkbox::cli::ImportTable;

merkbox::secret::SecretString asChromeExport(const ImportTable& table) {
    merkbox::secret::SecretString text = "name,url,username,password,note\r\n";
    for (const auto& row : table.rows) {
        merkbox::cli::appendCsvField(text, row.entry.name.value_or(""));
        text.append(",,");
        merkbox::cli::appendCsvField(text, row.entry.account.value_or(""));
        text.push_back(',');
        merkbox::cli::appendCsvField(text, row.entry.pin.value_or(""));
        text.append(",\r\n");
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const merkbox::secret::SecretString text(reinterpret_cast<const char*>(data), size);
    ImportTable table;
    try {
        table = merkbox::cli::readImport(text);
    } catch (const merkbox::cli::CsvError& error) {
        if (error.line() < 1) {
            std::abort();
        }
        return 0;
    }
    for (const auto& row : table.rows) {
        if (!row.entry.name || row.entry.name->empty()) {
            std::abort();  // every entry needs a name for the list
        }
    }
    const ImportTable again = merkbox::cli::readImport(asChromeExport(table));
    if (again.rows.size() != table.rows.size()) {
        std::abort();
    }
    for (std::size_t index = 0; index < table.rows.size(); ++index) {
        const auto& one = table.rows[index].entry;
        const auto& other = again.rows[index].entry;
        if (one.name != other.name || one.account.value_or("") != other.account.value_or("") ||
            one.pin.value_or("") != other.pin.value_or("")) {
            std::abort();
        }
    }
    return 0;
}
