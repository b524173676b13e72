#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "exchange/import_table.h"

namespace merkbox::cli {

// What an import did with the rows of its file.
struct ImportCounts {
    std::size_t added = 0;
    std::size_t alreadyThere = 0;
    std::size_t renamed = 0;
    // Added rows that held data of each kind Merkbox cannot keep, by LeftBehind bit.
    std::array<std::size_t, exchange::kLeftBehindKinds> leftBehind{};
};

// The lines the import ends with: what was added and passed over, what was renamed, which
// rows were left out by kind, and which kinds of data stay behind.
std::string importSummary(const ImportCounts& counts, const exchange::ImportTable& table);

}  // namespace merkbox::cli
