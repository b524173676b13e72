#include "store/conflict_copies.h"

#include <algorithm>
#include <array>
#include <regex>
#include <string>
#include <system_error>

namespace merkbox::store {

bool isConflictCopyName(std::string_view name) {
    static const std::array<std::regex, 4> patterns = {
        std::regex(R"(Merkbox\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7}\.mdb)"),
        std::regex(R"(Merkbox \(conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\)\.mdb)"),
        std::regex(R"(Merkbox_conflict-[0-9A-Za-z_-]+\.mdb)"),
        // Dropbox numbers a second copy of the same day: "… 2026-12-14 (1)).mdb".
        std::regex(
            R"(Merkbox \(.+(?:'|’)s conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2}(?: \([0-9]+\))?\)\.mdb)"),
    };
    const std::string text(name);
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::regex& pattern) { return std::regex_match(text, pattern); });
}

std::vector<std::filesystem::path> conflictCopiesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> copies;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->is_regular_file(error) && !entry->is_symlink(error) &&
            isConflictCopyName(entry->path().filename().string())) {
            copies.push_back(entry->path());
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

}  // namespace merkbox::store
