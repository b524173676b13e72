#pragma once

#include <filesystem>
#include <string>

namespace merkbox::texts {

// How a message names a store file: its name alone, in German quotation marks. The folder is
// left out because it is the one Merkbox was started in.
inline std::string quotedFileName(const std::filesystem::path& file) {
    return "„" + file.filename().string() + "“";
}

}  // namespace merkbox::texts
