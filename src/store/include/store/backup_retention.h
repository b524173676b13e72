#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace merkbox::store {

// A backup generation as its file name tells it: "Merkbox-YYYYMMDD-HHMMSS.mdb", or with "-N"
// before ".mdb" for a second generation within one second. The time is the local time it was
// made at.
struct GenerationName {
    std::string file;
    std::chrono::local_seconds made;
};

// The name of a generation made at the local time, with the number for one made within the same
// second (1 gives no number).
std::string generationFileName(std::chrono::local_seconds made, int number = 1);
// The generation a file name stands for; nothing for a file that is not one.
std::optional<GenerationName> parseGenerationName(std::string_view file);

// Which generations go: every one that is not among the 10 newest, nor the newest of one of the
// last 7 calendar days, of the last 4 weeks (Monday to Sunday) or of the last 12 calendar months,
// counted back from `now`, today's day, week and month included. Generations from the future
// of `now` (a clock set back) are kept. Order of the input does not matter; the result is sorted
// by name.
std::vector<std::string> generationsToPrune(const std::vector<GenerationName>& generations,
                                            std::chrono::local_seconds now);

}  // namespace merkbox::store
