#include "store/backup_retention.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace merkbox::store {

namespace {

using std::chrono::days;
using std::chrono::local_days;
using std::chrono::local_seconds;

constexpr std::string_view kPrefix = "Merkbox-";
constexpr std::string_view kSuffix = ".mdb";
constexpr std::size_t kNewestKept = 10;
constexpr int kDaysKept = 7;
constexpr int kWeeksKept = 4;
constexpr int kMonthsKept = 12;

bool digitsOnly(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int number(std::string_view digits) {
    int value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

local_days dayOf(local_seconds when) {
    return std::chrono::floor<days>(when);
}

// The Monday that starts the week of the day.
local_days weekOf(local_days day) {
    const std::chrono::weekday weekday{day};
    return day - days{(weekday.c_encoding() + 6) % 7};
}

int monthIndexOf(local_days day) {
    const std::chrono::year_month_day date{day};
    return static_cast<int>(date.year()) * 12 +
           static_cast<int>(static_cast<unsigned>(date.month()));
}

}  // namespace

std::string generationFileName(local_seconds made, int sequence) {
    const local_days day = dayOf(made);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{made - day};
    char name[64] = {};
    (void)std::snprintf(name, sizeof name, "Merkbox-%04d%02u%02u-%02d%02d%02d",
                        static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                        static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                        static_cast<int>(time.minutes().count()),
                        static_cast<int>(time.seconds().count()));
    std::string file = name;
    if (sequence > 1) {
        file += "-" + std::to_string(sequence);
    }
    return file + std::string(kSuffix);
}

std::optional<GenerationName> parseGenerationName(std::string_view file) {
    if (!file.starts_with(kPrefix) || !file.ends_with(kSuffix)) {
        return std::nullopt;
    }
    std::string_view stamp =
        file.substr(kPrefix.size(), file.size() - kPrefix.size() - kSuffix.size());
    // "YYYYMMDD-HHMMSS", then "-N" for a later one in the same second.
    if (stamp.size() < 15 || stamp[8] != '-') {
        return std::nullopt;
    }
    const std::string_view date = stamp.substr(0, 8);
    const std::string_view time = stamp.substr(9, 6);
    const std::string_view rest = stamp.substr(15);
    if (!digitsOnly(date) || !digitsOnly(time) ||
        (!rest.empty() &&
         (rest[0] != '-' || !digitsOnly(rest.substr(1)) || rest == "-1" || rest[1] == '0'))) {
        return std::nullopt;
    }
    const std::chrono::year_month_day day{
        std::chrono::year{number(date.substr(0, 4))},
        std::chrono::month{static_cast<unsigned>(number(date.substr(4, 2)))},
        std::chrono::day{static_cast<unsigned>(number(date.substr(6, 2)))}};
    const int hours = number(time.substr(0, 2));
    const int minutes = number(time.substr(2, 2));
    const int seconds = number(time.substr(4, 2));
    if (!day.ok() || hours > 23 || minutes > 59 || seconds > 59) {
        return std::nullopt;
    }
    return GenerationName{std::string(file), local_days{day} + std::chrono::hours{hours} +
                                                 std::chrono::minutes{minutes} +
                                                 std::chrono::seconds{seconds}};
}

std::vector<GenerationName> newestFirst(std::vector<GenerationName> generations,
                                        local_seconds now) {
    std::sort(generations.begin(), generations.end(),
              [now](const GenerationName& a, const GenerationName& b) {
                  if ((a.made > now) != (b.made > now)) {
                      return b.made > now;
                  }
                  if (a.made != b.made) {
                      return a.made > b.made;
                  }
                  // "-10" after "-9": the longer name was made later.
                  return a.file.size() != b.file.size() ? a.file.size() > b.file.size()
                                                        : a.file > b.file;
              });
    return generations;
}

std::vector<GenerationName> latestGenerations(const std::vector<GenerationName>& generations,
                                              local_seconds now) {
    const std::vector<GenerationName> ordered = newestFirst(generations, now);
    std::vector<GenerationName> latest;
    if (!ordered.empty()) {
        latest.push_back(ordered.front());
    }
    const auto ahead = std::find_if(ordered.begin(), ordered.end(),
                                    [now](const GenerationName& g) { return g.made > now; });
    if (ahead != ordered.end() && ahead != ordered.begin()) {
        latest.push_back(*ahead);
    }
    return latest;
}

std::vector<std::string> generationsToPrune(const std::vector<GenerationName>& generations,
                                            local_seconds now) {
    const local_days today = dayOf(now);
    std::set<std::string> kept;
    std::set<local_days> daysSeen;
    std::set<local_days> weeksSeen;
    std::set<int> monthsSeen;
    std::size_t made = 0;
    bool aheadKept = false;
    for (const GenerationName& generation : newestFirst(generations, now)) {
        if (generation.made > now) {
            // Newest first among those dated ahead as well.
            if (!aheadKept) {
                kept.insert(generation.file);
                aheadKept = true;
            }
            continue;
        }
        if (made++ < kNewestKept) {
            kept.insert(generation.file);
        }
        const local_days day = dayOf(generation.made);
        if (today - day < days{kDaysKept} && daysSeen.insert(day).second) {
            kept.insert(generation.file);
        }
        const local_days week = weekOf(day);
        if (weekOf(today) - week < days{7 * kWeeksKept} && weeksSeen.insert(week).second) {
            kept.insert(generation.file);
        }
        const int month = monthIndexOf(day);
        if (monthIndexOf(today) - month < kMonthsKept && monthsSeen.insert(month).second) {
            kept.insert(generation.file);
        }
    }
    std::vector<std::string> pruned;
    for (const GenerationName& generation : generations) {
        if (kept.count(generation.file) == 0) {
            pruned.push_back(generation.file);
        }
    }
    std::sort(pruned.begin(), pruned.end());
    return pruned;
}

}  // namespace merkbox::store
