#include "store/seal_check.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "store/engine.h"
#include "store/record_source.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

using store::RecordSet;
using store::RecordSource;
using store::StoreErrorCause;

const Entry kSealedAnna{"Anna", "111", "1234"};
const Entry kSealedBank{"Bank", "DE00 1234", "9876"};

// A store, what was done to it behind the program's back, and what the check counts.
struct SealCase {
    std::string name;
    std::vector<Entry> entries;
    std::function<void()> tamper;
    int sealed;
    int broken;
    // A blob makes the record sets fail on the whole record, not just on the one field.
    bool recordReadable;
};

void PrintTo(const SealCase& seals, std::ostream* out) {
    *out << seals.name;
}

const std::vector<SealCase> kSealCases = {
    {"IntactEntries", {kSealedAnna, kSealedBank}, [] {}, 4, 0, true},
    {"NoEntries", {}, [] {}, 0, 0, true},
    {"FieldsWithoutValueHoldNoSecret",
     {{"Anna", std::nullopt, "1234"}, {"Bank", std::nullopt, std::nullopt}},
     [] {},
     1,
     0,
     true},
    {"EmptyTextIsSealedLikeAnyOther", {{"Anna", "", ""}}, [] {}, 2, 0, true},
    {"OneValueAltered",
     {kSealedAnna, kSealedBank},
     [] { alterStoredValue("Merkbox.mdb", "pin", "Bank"); },
     4,
     1,
     true},
    {"ValuesSwappedBetweenTheFields",
     {kSealedAnna, kSealedBank},
     [] {
         executeSql("Merkbox.mdb",
                    "UPDATE Haupt SET account = pin, pin = account "
                    "WHERE name = 'Anna'");
     },
     4,
     2,
     true},
    {"ValueCopiedFromAnotherEntry",
     {kSealedAnna, kSealedBank},
     [] {
         executeSql("Merkbox.mdb",
                    "UPDATE Haupt SET pin = (SELECT pin FROM Haupt "
                    "WHERE name = 'Anna') WHERE name = 'Bank'");
     },
     4,
     1,
     true},
    // Anna now stands where Bank stood, with her own secrets, and the other way round.
    {"EntriesSwappedTheirKeys",
     {kSealedAnna, kSealedBank},
     [] {
         executeSql("Merkbox.mdb", "UPDATE Haupt SET id = -id");
         executeSql("Merkbox.mdb", "UPDATE Haupt SET id = 3 + id");
     },
     4,
     4,
     true},
    {"PlainTextWrittenIn",
     {kSealedAnna},
     [] { executeSql("Merkbox.mdb", "UPDATE Haupt SET pin = '1234'"); },
     2,
     1,
     true},
    {"EmptyTextWrittenIn",
     {kSealedAnna},
     [] { executeSql("Merkbox.mdb", "UPDATE Haupt SET account = ''"); },
     2,
     1,
     true},
    {"BlobWrittenIn",
     {kSealedAnna},
     [] { executeSql("Merkbox.mdb", "UPDATE Haupt SET account = x'00ff'"); },
     2,
     1,
     false},
    {"VerifierOfAnotherStoreWithTheSamePassword",
     {kSealedAnna, kSealedBank},
     [] {
         writeStore("Andere.mdb", {kSealedAnna});
         writePassword("Merkbox.mdb", readPassword("Andere.mdb"));
     },
     4,
     4,
     true},
};

// What the record sets make of the secret fields: values they read, and values they fail on.
std::pair<int, int> readThroughRecordSet(RecordSet& records) {
    int sealed = 0;
    int broken = 0;
    for (records.MoveFirst(); !records.Eof(); records.MoveNext()) {
        for (int field : {1, 2}) {
            try {
                if (records.Fields(field).Value()) {
                    ++sealed;
                }
            } catch (const store::StoreError&) {
                ++sealed;
                ++broken;
            }
        }
    }
    return {sealed, broken};
}

class SealCheckTest : public TempWorkingDirTest, public ::testing::WithParamInterface<SealCase> {};

TEST_P(SealCheckTest, CountsTheValuesThatDoNotOpen) {
    const SealCase& seals = GetParam();
    writeStore("Merkbox.mdb", seals.entries);
    seals.tamper();
    UnlockedEntries entries;

    const store::SealCheck check =
        store::checkSeals(entries.database.connection(), entries.engine.vault());
    EXPECT_EQ(check.file.filename(), "Merkbox.mdb");
    EXPECT_EQ(check.sealed, seals.sealed);
    EXPECT_EQ(check.broken, seals.broken);
    EXPECT_EQ(check.allBroken(), seals.sealed > 0 && seals.broken == seals.sealed);

    if (seals.recordReadable && !seals.entries.empty()) {
        EXPECT_EQ(readThroughRecordSet(entries.records()),
                  std::make_pair(check.sealed, check.broken));
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, SealCheckTest, ::testing::ValuesIn(kSealCases), CaseName());

class SealCheckUseTest : public TempWorkingDirTest {};

TEST_F(SealCheckUseTest, LeavesTheRecordSetWhereItStandsAndTheStoreWritable) {
    writeStore("Merkbox.mdb", {kSealedAnna, kSealedBank});
    alterStoredValue("Merkbox.mdb", "account", "Anna");
    UnlockedEntries entries;
    RecordSet& records = entries.records();
    records.MoveNext();
    records.Edit();
    records.Fields(2).SetValue("0000");

    EXPECT_EQ(store::checkSeals(entries.database.connection(), entries.engine.vault()).broken, 1);

    EXPECT_EQ(records.Fields(0).Value(), kSealedBank.name);
    records.Update();
    records.Edit();
    records.Fields(1).SetValue("neu");
    records.Update();
    entries.source.Refresh();
    records.MoveNext();
    EXPECT_TRUE(records.Fields(1).Value() == "neu" && records.Fields(2).Value() == "0000");
}

TEST_F(SealCheckUseTest, NeedsTheUnlockedVault) {
    writeStore("Merkbox.mdb", {kSealedAnna});
    store::Engine engine{testKey()};
    store::Database database = engine.OpenDatabase("Merkbox.mdb");
    EXPECT_EQ(causeOf([&] { store::checkSeals(database.connection(), engine.vault()); }),
              StoreErrorCause::VaultLocked);
}

}  // namespace
}  // namespace merkbox::testing
