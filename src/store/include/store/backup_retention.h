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

// The order the generations count as made in, newest first. A generation dated after `now` was
// not made at its date: the clock was wrong when it was made and has been put right since, or the
// file came from another computer. When it was made cannot be told, so it cannot be the newest:
// the generations dated up to `now` come first, newest first, and those dated after it follow,
// newest first too. Within one second, the numbered one was made later.
std::vector<GenerationName> newestFirst(std::vector<GenerationName> generations,
                                        std::chrono::local_seconds now);

// The generations that may hold the store as the program last kept it, in the order the content
// check compares the store with them: the newest one made (the first of newestFirst), then the
// newest one dated after `now`, where there are such. The second counts for a clock set back:
// the store a start kept while the clock was ahead, unchanged since, is not kept again at every
// start until the clock catches up.
std::vector<GenerationName> latestGenerations(const std::vector<GenerationName>& generations,
                                              std::chrono::local_seconds now);

// Which generations go: of those dated up to `now`, every one that is not among the 10 newest,
// nor the newest of one of the last 7 calendar days, of the last 4 weeks (Monday to Sunday) or of
// the last 12 calendar months, counted back from `now`, today's day, week and month included. Of
// those dated after `now` only the newest stays, beside the ones the rule keeps, and takes none
// of their places: a clock that was wrong once, or a file from another computer, neither pushes
// the generations made out nor makes the folder grow. The older ones dated ahead hold earlier
// states, which go like any the rule lets go; the store's own content does not go with them, as
// both of latestGenerations stay and pruneGenerations first verifies the one that holds it.
// Order of the input does not matter; the result is sorted by name.
std::vector<std::string> generationsToPrune(const std::vector<GenerationName>& generations,
                                            std::chrono::local_seconds now);

}  // namespace merkbox::store
