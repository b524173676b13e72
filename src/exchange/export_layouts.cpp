#include "exchange/export_layouts.h"

#include <array>
#include <cstddef>
#include <string>

#include "exchange/csv_writer.h"
#include "exchange/web_address.h"

namespace merkbox::exchange {

namespace {

enum class Column { Empty, Name, Account, Pin, WebAddress, Login };

struct Layout {
    std::string_view option;
    std::string_view header;
    std::array<Column, 11> columns;
    std::size_t width;
};

using enum Column;

constexpr std::array<Layout, 3> kLayouts = {{
    {"keepassxc",
     "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created",
     {Empty, Name, Account, Pin},
     10},
    // Bitwarden's importer takes a row as the item type its type column names.
    {"bitwarden",
     "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
     "login_totp",
     {Empty, Empty, Login, Name, Empty, Empty, Empty, Empty, Account, Pin},
     11},
    {"chrome", "name,url,username,password,note", {Name, WebAddress, Account, Pin}, 5},
}};

constexpr std::size_t kChromeLongestValue = 1000;

// Characters as a browser counts them: UTF-16 code units.
std::size_t utf16Length(std::string_view text) {
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        length += (byte & 0xC0U) == 0x80U ? 0 : (byte >= 0xF0U ? 2 : 1);
    }
    return length;
}

const Layout& layoutOf(ExportLayout layout) {
    return kLayouts[static_cast<std::size_t>(layout)];
}

}  // namespace

std::optional<ExportLayout> exportLayoutNamed(std::string_view name) {
    for (std::size_t index = 0; index < kLayouts.size(); ++index) {
        if (kLayouts[index].option == name) {
            return static_cast<ExportLayout>(index);
        }
    }
    return std::nullopt;
}

void appendExportHeader(secret::SecretString& text, ExportLayout layout) {
    text.append(layoutOf(layout).header);
    text.append(kCsvLineEnd);
}

ExportRefusal appendExportRow(secret::SecretString& text, ExportLayout layout,
                              std::string_view name, std::string_view account,
                              std::string_view pin) {
    const Layout& columns = layoutOf(layout);
    std::optional<std::string> address;
    if (layout == ExportLayout::Chrome) {
        address = webAddressOf(name);
        if (!address) {
            return ExportRefusal::NoWebAddress;
        }
        if (pin.empty()) {
            return ExportRefusal::NoPassword;
        }
        if (utf16Length(account) > kChromeLongestValue || utf16Length(pin) > kChromeLongestValue) {
            return ExportRefusal::TooLong;
        }
    }
    for (std::size_t column = 0; column < columns.width; ++column) {
        if (column > 0) {
            text.push_back(',');
        }
        switch (columns.columns[column]) {
            case Empty:
                break;
            case Name:
                appendCsvField(text, name);
                break;
            case Account:
                appendCsvField(text, account);
                break;
            case Pin:
                appendCsvField(text, pin);
                break;
            case WebAddress:
                appendCsvField(text, *address);
                break;
            case Login:
                text.append("login");
                break;
        }
    }
    text.append(kCsvLineEnd);
    return ExportRefusal::None;
}

}  // namespace merkbox::exchange
