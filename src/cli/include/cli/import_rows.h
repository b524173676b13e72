#pragma once

#include <string>
#include <vector>

#include "secret/secret_memory.h"
#include "store/entry_batch.h"

namespace merkbox::cli {

// A row of an import as Merkbox keeps it: name, account and PIN, and whether the row held more
// (an address, notes, other fields) that Merkbox cannot keep.
struct ImportedRow {
    store::PlainEntry entry;
    bool lossy = false;
};

struct ImportTable {
    std::string layout;
    std::vector<ImportedRow> rows;
};

// Reads a CSV file of KeePassXC, Bitwarden, Chrome or Firefox, or Merkbox's own export, as
// readCsv does, and recognises its layout by the header (case and order of the columns free).
// The name is the title or name column; where a layout has none, or it is empty, the host of the
// address, and else "Zeile N". A header of no layout is a CsvError on line 1 that lists them.
ImportTable readImport(const secret::SecretString& text);

}  // namespace merkbox::cli
