/*
 * Checks merging against a model. Two copies of one eight-entry store are each edited by a seeded
 * random script, the other copy is merged into ours, and the result is compared with what
 * mergedByTheRule predicts from the scripts' own maps. RandomScript both drives an EditedStore and
 * mirrors each edit in its map, so the map is that side's view for the prediction. Both scripts
 * draw from one shared generator, so running theirs before ours fixes what each seed produces. A
 * second merge must then change nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "support/merge_fixture.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

// One side's script over a store of named entries: adds, changes and deletes at random, and the
// entries it leaves, by name. Names stay the entries' own; values are never repeated.
class RandomScript {
  public:
    // The generator is held by reference, so it must outlive the script, and both scripts of a
    // seed advance the same sequence.
    RandomScript(std::mt19937& random, std::string side, std::map<std::string, Entry> entries)
        : random_(random), side_(std::move(side)), entries_(std::move(entries)) {}

    void run(EditedStore& store, int steps) {
        for (int step = 0; step < steps; ++step) {
            // Choice 0 to 1 adds, 2 to 4 changes account and PIN, 5 to 7 changes only the PIN, 8
            // to 9 deletes. An empty map always adds, because pick needs at least one entry.
            const int choice = std::uniform_int_distribution<int>(0, 9)(random_);
            if (choice < 2 || entries_.empty()) {
                // The side and step number go into the name, as in "theirs neu 3", so added names
                // never clash within a side, between the sides or with the base names.
                const std::string name = side_ + " neu " + std::to_string(step);
                const Entry entry{name, fresh(), fresh()};
                store.add(entry);
                entries_[name] = entry;
            } else if (choice < 8) {
                Entry& entry = pick();
                // The name is kept, so a change never renames and the prediction can match entries
                // by name.
                const Entry changed{entry.name, choice < 5 ? fresh() : entry.account, fresh()};
                store.change(*entry.name, changed);
                entry = changed;
            } else {
                // The name is copied first, because pick returns a reference into the map that
                // erase would leave dangling.
                const std::string name = *pick().name;
                store.remove(name);
                entries_.erase(name);
            }
        }
    }

    const std::map<std::string, Entry>& entries() const { return entries_; }

  private:
    Entry& pick() {
        auto at = entries_.begin();
        // The index is uniform over 0 to size minus 1; run never calls pick on an empty map.
        std::advance(at,
                     std::uniform_int_distribution<std::size_t>(0, entries_.size() - 1)(random_));
        return at->second;
    }
    // made_ counts per script, giving "ours 1", "ours 2" and so on, so no value repeats and the
    // two sides never make the same change by chance.
    std::string fresh() { return side_ + " " + std::to_string(++made_); }

    std::mt19937& random_;
    std::string side_;
    std::map<std::string, Entry> entries_;
    int made_ = 0;
};

// The three-way rule over the entries by name: what each side did to an entry of the common
// store since, and what each side added.
std::vector<Entry> mergedByTheRule(const std::map<std::string, Entry>& base,
                                   const std::map<std::string, Entry>& ours,
                                   const std::map<std::string, Entry>& theirs) {
    std::vector<Entry> merged;
    auto find = [](const std::map<std::string, Entry>& side,
                   const std::string& name) -> std::optional<Entry> {
        auto found = side.find(name);
        return found == side.end() ? std::nullopt : std::optional<Entry>(found->second);
    };
    for (const auto& [name, entry] : base) {
        const std::optional<Entry> our = find(ours, name);
        const std::optional<Entry> their = find(theirs, name);
        // A side changed an entry only if it still has it and it differs from the base; a deleted
        // entry counts as absent, not as changed.
        const bool weChanged = our && *our != entry;
        const bool theyChanged = their && *their != entry;
        if (our && their) {
            // Their version wins only when they alone changed the entry; otherwise ours stands,
            // which equals the base when neither side changed it.
            merged.push_back(theyChanged && !weChanged ? *their : *our);
            if (weChanged && theyChanged && *our != *their) {
                // Differing changes on both sides keep theirs beside ours under the name plus "
                // (2)", the first free name because no base or added name ends that way.
                merged.push_back({name + " (2)", their->account, their->pin});
            }
        } else if (our && weChanged) {
            merged.push_back(*our);
        } else if (their && theyChanged) {
            merged.push_back(*their);
        }
    }
    // Entries added on either side all come in. Their names carry the side, so the two sides'
    // additions never collide.
    for (const auto* side : {&ours, &theirs}) {
        for (const auto& [name, entry] : *side) {
            if (!base.contains(name)) {
                merged.push_back(entry);
            }
        }
    }
    // The sort uses the same order as sortedEntries, so the vectors compare element by element.
    std::sort(merged.begin(), merged.end(), [](const Entry& one, const Entry& other) {
        return std::tie(one.name, one.account, one.pin) <
               std::tie(other.name, other.account, other.pin);
    });
    return merged;
}

class MergeRandomTest : public TempWorkingDirTest {};

// Two copies of one store edited by random scripts, then merged: the result is what the rule
// says, so every version either is in it or was meant to go; merged again, nothing changes.
TEST_F(MergeRandomTest, TwoCopiesEditedAtRandomMergeByTheRule) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::map<std::string, Entry> base;
        std::vector<Entry> entries;
        for (int index = 0; index < 8; ++index) {
            const std::string name = "Eintrag " + std::to_string(index);
            base[name] = {name, "konto " + std::to_string(index), "pin " + std::to_string(index)};
            entries.push_back(base[name]);
        }
        writeStore("Merkbox.mdb", entries);
        { EditedStore common("Merkbox.mdb"); }
        std::filesystem::copy_file("Merkbox.mdb", "Other.mdb");

        RandomScript theirScript(random, "theirs", base);
        {
            EditedStore theirs("Other.mdb");
            theirScript.run(theirs, 10);
        }
        RandomScript ourScript(random, "ours", base);
        EditedStore ours("Merkbox.mdb");
        ourScript.run(ours, 10);
        // The file must hold as many entries as their script believes, or the prediction would
        // rest on a wrong map.
        ASSERT_EQ(sortedEntries("Other.mdb").size(), theirScript.entries().size());

        // The counts of the first merge are not checked here; only the contents are compared.
        ours.merge("Other.mdb");
        const std::vector<Entry> expected =
            mergedByTheRule(base, ourScript.entries(), theirScript.entries());
        EXPECT_EQ(sortedEntries("Merkbox.mdb"), expected);
        EXPECT_EQ(ours.merge("Other.mdb"), store::MergeCounts{});
        EXPECT_EQ(sortedEntries("Merkbox.mdb"), expected);

        std::filesystem::remove("Merkbox.mdb");
        std::filesystem::remove("Other.mdb");
    }
}

}  // namespace
}  // namespace merkbox::testing
