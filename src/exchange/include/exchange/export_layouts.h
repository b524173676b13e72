#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "secret/secret_memory.h"

namespace merkbox::exchange {

// The column layouts of other keepers' CSV files that an export can take.
enum class ExportLayout { KeePassXC, Bitwarden, Chrome };

// The layout an option value names: "keepassxc", "bitwarden" or "chrome".
std::optional<ExportLayout> exportLayoutNamed(std::string_view name);

// Appends the layout's header line.
void appendExportHeader(secret::SecretString& text, ExportLayout layout);

// Why a layout cannot take an entry.
enum class ExportRefusal {
    None,
    // Chrome's importer passes over a row without a web address: an entry whose name is
    // neither a host nor a web address has none to give.
    NoWebAddress,
    // Nor a row without a password.
    NoPassword,
    // Nor one whose user name or password is longer than 1000 characters.
    TooLong,
};

// Chrome's importer refuses a whole file of more rows or bytes than this.
inline constexpr std::size_t kChromeMostRows = 3000;
inline constexpr std::size_t kChromeMostBytes = std::size_t{150} * 1024;

// Appends the entry as one line of the layout, unless the layout cannot take it.
ExportRefusal appendExportRow(secret::SecretString& text, ExportLayout layout,
                              std::string_view name, std::string_view account,
                              std::string_view pin);

}  // namespace merkbox::exchange
