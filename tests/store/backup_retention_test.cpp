#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "store/backup_retention.h"

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::days;
using std::chrono::local_days;
using std::chrono::local_seconds;
using store::GenerationName;

local_seconds at(int year, unsigned month, unsigned day, int hours = 8, int minutes = 0,
                 int seconds = 0) {
    return local_days{std::chrono::year{year} / month / day} + std::chrono::hours{hours} +
           std::chrono::minutes{minutes} + std::chrono::seconds{seconds};
}

GenerationName generation(local_seconds made, int number = 1) {
    return {store::generationFileName(made, number), made};
}

TEST(GenerationNameTest, TellsTheLocalTimeItWasMadeAt) {
    const local_seconds made = at(2026, 12, 3, 7, 5, 9);
    EXPECT_EQ(store::generationFileName(made), "Merkbox-20261203-070509.mdb");
    EXPECT_EQ(store::generationFileName(made, 2), "Merkbox-20261203-070509-2.mdb");
    for (int number : {1, 2, 17}) {
        const auto parsed = store::parseGenerationName(store::generationFileName(made, number));
        ASSERT_TRUE(parsed.has_value()) << number;
        EXPECT_EQ(parsed->made, made);
        EXPECT_EQ(parsed->file, store::generationFileName(made, number));
    }
}

TEST(GenerationNameTest, OtherFilesAreNoGenerations) {
    for (const char* file : {"Merkbox.mdb", "XMerkbox.mdb", "Merkbox-20261203-070509.mdb-journal",
                             "Merkbox-20261203-070509.mdb.tmp", "merkbox-20261203-070509.mdb",
                             "Merkbox-20261303-070509.mdb", "Merkbox-20260230-070509.mdb",
                             "Merkbox-20261203-240000.mdb", "Merkbox-20261203-076009.mdb",
                             "Merkbox-2026120-070509.mdb", "Merkbox-20261203_070509.mdb",
                             "Merkbox-20261203-070509-1.mdb", "Merkbox-20261203-070509-02.mdb",
                             "Merkbox-20261203-070509-.mdb", "Merkbox-20261203-07050x.mdb"}) {
        EXPECT_FALSE(store::parseGenerationName(file).has_value()) << file;
    }
}

// Starts the program once at each of the times, pruning after each start as the program does,
// and returns what is kept at the end.
std::vector<GenerationName> startAt(const std::vector<local_seconds>& starts) {
    std::vector<GenerationName> kept;
    for (local_seconds start : starts) {
        kept.push_back(generation(start));
        const std::vector<std::string> pruned = store::generationsToPrune(kept, start);
        std::erase_if(kept, [&](const GenerationName& g) {
            return std::find(pruned.begin(), pruned.end(), g.file) != pruned.end();
        });
    }
    return kept;
}

std::set<local_seconds> timesOf(const std::vector<GenerationName>& generations) {
    std::set<local_seconds> times;
    for (const GenerationName& g : generations) {
        times.insert(g.made);
    }
    return times;
}

TEST(RetentionTest, TenOrFewerAreAllKept) {
    std::vector<local_seconds> starts;
    for (int i = 0; i < 10; ++i) {
        starts.push_back(at(2026, 1, 1) - days{400 * i});
    }
    std::reverse(starts.begin(), starts.end());
    EXPECT_EQ(startAt(starts).size(), 10u);
}

// A year of starts every morning and evening: the folder never holds more than the retention
// count, and what it holds is the newest ten, the newest of each of the last 7 days, weeks 4 and
// months 12.
TEST(RetentionTest, AYearOfDailyUseStaysWithinTheCount) {
    std::vector<local_seconds> starts;
    std::size_t most = 0;
    std::vector<GenerationName> kept;
    for (local_days day = local_days{2026y / 1 / 1}; day <= local_days{2026y / 12 / 31};
         day += days{1}) {
        for (int hour : {8, 20}) {
            const local_seconds start = day + std::chrono::hours{hour};
            kept.push_back(generation(start));
            const std::vector<std::string> pruned = store::generationsToPrune(kept, start);
            std::erase_if(kept, [&](const GenerationName& g) {
                return std::find(pruned.begin(), pruned.end(), g.file) != pruned.end();
            });
            most = std::max(most, kept.size());
        }
    }
    EXPECT_LE(most, 10u + 7u + 4u + 12u);
    const std::set<local_seconds> times = timesOf(kept);
    // The newest ten: the last five days, morning and evening.
    for (int back = 0; back < 5; ++back) {
        for (int hour : {8, 20}) {
            EXPECT_TRUE(
                times.count(local_days{2026y / 12 / 31} - days{back} + std::chrono::hours{hour}))
                << "day " << back << " " << hour;
        }
    }
    // The newest of each of the last 7 days: its evening.
    for (int back = 0; back < 7; ++back) {
        EXPECT_TRUE(times.count(local_days{2026y / 12 / 31} - days{back} + 20h)) << back;
    }
    // The newest of the four weeks, Monday to Sunday: today's week, and the Sunday evenings of
    // 27 (among the newest ten), 20 and 13 December.
    for (unsigned day : {27u, 20u, 13u}) {
        EXPECT_TRUE(times.count(local_days{2026y / 12 / day} + 20h)) << day;
    }
    // The newest of each month: its last evening.
    for (unsigned month = 1; month <= 12; ++month) {
        const auto last =
            std::chrono::year_month_day_last{2026y / std::chrono::month{month} / std::chrono::last};
        EXPECT_TRUE(times.count(local_days{last} + 20h)) << month;
    }
    // And nothing else: the days add 25 and 26 December, the weeks 20 and 13 December, the
    // months the last evening of January to November.
    EXPECT_EQ(kept.size(), 10u + 2u + 2u + 11u);
}

// A clock set back, or a file from another machine: generations dated after `now` take none of
// the rule's places. The newest of them stays beside what the rule keeps, the others go.
TEST(RetentionTest, OfTheGenerationsDatedAfterNowOnlyTheNewestStaysBesideTheRule) {
    std::vector<GenerationName> past;
    for (int i = 0; i < 40; ++i) {
        past.push_back(generation(at(2026, 1, 1) - std::chrono::hours{7 * i}));
    }
    std::vector<GenerationName> future;
    for (int i = 0; i < 20; ++i) {
        future.push_back(generation(at(2027, 6, 1) + days{i}));
    }
    // One later today, still dated after the clock.
    future.push_back(generation(at(2026, 1, 1, 9)));
    const local_seconds now = at(2026, 1, 1);
    std::vector<std::string> expected = store::generationsToPrune(past, now);
    ASSERT_FALSE(expected.empty());
    for (const GenerationName& g : future) {
        if (g.made != at(2027, 6, 1) + days{19}) {
            expected.push_back(g.file);
        }
    }
    std::sort(expected.begin(), expected.end());
    std::vector<GenerationName> all = past;
    all.insert(all.end(), future.begin(), future.end());
    EXPECT_EQ(store::generationsToPrune(all, now), expected);
    // Alone, too.
    EXPECT_EQ(store::generationsToPrune(future, now).size(), future.size() - 1);
}

// Sixty days of starts with a generation dated a year ahead in the folder: it stays, and the
// others are exactly those kept without it.
TEST(RetentionTest, AGenerationDatedAfterNowAddsOneAndNoMore) {
    const GenerationName ahead = generation(at(2027, 1, 23, 12));
    std::vector<GenerationName> without;
    std::vector<GenerationName> with = {ahead};
    for (local_days day = local_days{2026y / 1 / 1}; day <= local_days{2026y / 3 / 1};
         day += days{1}) {
        for (int hour : {8, 20}) {
            const local_seconds start = day + std::chrono::hours{hour};
            for (auto* kept : {&without, &with}) {
                kept->push_back(generation(start));
                const std::vector<std::string> pruned = store::generationsToPrune(*kept, start);
                std::erase_if(*kept, [&](const GenerationName& g) {
                    return std::find(pruned.begin(), pruned.end(), g.file) != pruned.end();
                });
            }
            ASSERT_EQ(with.size(), without.size() + 1) << store::generationFileName(start);
            ASSERT_EQ(timesOf(with).count(ahead.made), 1u) << store::generationFileName(start);
        }
    }
}

// The newest is the one made last: those dated up to now, newest first, then those dated after
// it. The content check compares with the first of each.
TEST(GenerationOrderTest, ThoseDatedAfterNowFollowTheOnesMade) {
    const local_seconds now = at(2026, 12, 14, 20);
    const std::vector<GenerationName> ordered = {generation(now),
                                                 generation(at(2026, 12, 14, 8), 10),
                                                 generation(at(2026, 12, 14, 8), 9),
                                                 generation(at(2026, 12, 14, 8)),
                                                 generation(at(2026, 1, 1)),
                                                 generation(at(2027, 1, 23, 12)),
                                                 generation(now + 1s)};
    std::vector<GenerationName> shuffled = ordered;
    std::mt19937 random(3);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const auto files = [](const std::vector<GenerationName>& generations) {
        std::vector<std::string> names;
        for (const GenerationName& g : generations) {
            names.push_back(g.file);
        }
        return names;
    };
    EXPECT_EQ(files(store::newestFirst(shuffled, now)), files(ordered));
    EXPECT_EQ(files(store::latestGenerations(shuffled, now)), files({ordered[0], ordered[5]}));
    EXPECT_EQ(files(store::latestGenerations({ordered[5], ordered[6]}, now)), files({ordered[5]}));
    EXPECT_EQ(files(store::latestGenerations({ordered[3], ordered[4]}, now)), files({ordered[3]}));
    EXPECT_TRUE(store::latestGenerations({}, now).empty());
}

TEST(RetentionTest, TheOrderGivenDoesNotMatter) {
    std::vector<GenerationName> generations;
    for (int i = 0; i < 60; ++i) {
        generations.push_back(generation(at(2026, 3, 1) + days{i / 3} + std::chrono::hours{i % 3}));
        generations.push_back(
            generation(at(2026, 3, 1) + days{i / 3} + std::chrono::hours{i % 3}, 2));
    }
    const auto expected = store::generationsToPrune(generations, at(2026, 3, 21));
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(generations.begin(), generations.end(), random);
        EXPECT_EQ(store::generationsToPrune(generations, at(2026, 3, 21)), expected);
    }
    // Within one second the numbered one was made later: of 1 March, past the newest ten and
    // the last 7 days, it is the one its week keeps.
    EXPECT_NE(
        std::find(expected.begin(), expected.end(), store::generationFileName(at(2026, 3, 1, 10))),
        expected.end());
    EXPECT_EQ(std::find(expected.begin(), expected.end(),
                        store::generationFileName(at(2026, 3, 1, 10), 2)),
              expected.end());
}

}  // namespace
}  // namespace merkbox::testing
