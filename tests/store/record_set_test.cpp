/*
 * Tests the record set over the Haupt table. It is a cursor with a current record and at most one
 * pending record, either a new one from AddNew or a change from Edit, which Update writes. Each
 * RecordSetCase writes its starting entries, runs its steps on an UnlockedEntries fixture, closes
 * the fixture and compares the table with the expected rows. The scenarios fix which calls drop
 * the pending record, how a delete leaves no current record and how a change by another connection
 * is met. RecordSourceTest covers the source around it: the opening order, the password table,
 * read transactions and the sealing of the account and PIN fields.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "store/connection.h"
#include "store/engine.h"
#include "store/record_source.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

namespace merkbox::testing {
namespace {

using store::Bookmark;
using store::RecordSet;
using store::RecordSource;
using store::StoreErrorCause;

const Entry kAnna{"Anna", "111", "1234"};
const Entry kBank{"Bank", "DE00 1234", "9876"};
const Entry kClub{"Club", "user7", "pw"};

// Field 0 is the name. A null name reads as "<null>", so it can still be compared with text. With
// no current record, the read itself fails.
std::string nameOf(RecordSet& records) {
    return records.Fields(0).Value().value_or("<null>");
}

// Starts with MoveFirst, which fails on an empty table, and leaves the set at Eof.
std::vector<std::string> walk(RecordSet& records) {
    std::vector<std::string> names;
    records.MoveFirst();
    while (!records.Eof()) {
        names.push_back(nameOf(records));
        records.MoveNext();
    }
    return names;
}

// A scenario on the record set of Haupt, and what the table holds afterwards.
struct RecordSetCase {
    std::string name;
    std::vector<Entry> before;
    // Steps get the source too, so a case can call Refresh and take the new record set.
    std::function<void(RecordSource& source, RecordSet& records)> steps;
    // Compared with readEntries in table order, so the order of this list matters.
    std::vector<Entry> after;
};

// Lets gtest show a case by its name rather than by its bytes.
void PrintTo(const RecordSetCase& scenario, std::ostream* out) {
    *out << scenario.name;
}

const std::vector<RecordSetCase> kCases = {
    {"MoveNextDropsPendingNewRecord",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         records.AddNew();
         records.Fields(0).SetValue("Neu");
         // Moving away drops the pending new record unwritten and makes the next stored record
         // current.
         records.MoveNext();
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::NoPendingRecord);
         EXPECT_EQ(nameOf(records), "Bank");
     },
     {kAnna, kBank}},
    {"MoveFirstDropsPendingChange",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         records.MoveNext();
         records.Edit();
         records.Fields(0).SetValue("Geändert");
         // MoveFirst drops the pending change just as MoveNext does.
         records.MoveFirst();
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::NoPendingRecord);
     },
     {kAnna, kBank}},
    {"SettingBookmarkDropsPendingChange",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         Bookmark anna = records.GetBookmark();
         records.MoveNext();
         records.Edit();
         records.Fields(2).SetValue("0000");
         // SetBookmark counts as a move: Bank's new PIN is dropped and Anna becomes current.
         records.SetBookmark(anna);
         EXPECT_EQ(nameOf(records), "Anna");
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::NoPendingRecord);
     },
     {kAnna, kBank}},
    {"WritingFieldWithoutPendingRecordFails",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         // A field can be written only after Edit or AddNew.
         EXPECT_EQ(causeOf([&] { records.Fields(0).SetValue("X"); }),
                   StoreErrorCause::NoPendingRecord);
     },
     {kAnna}},
    {"UpdateWithoutPendingRecordFails",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::NoPendingRecord);
     },
     {kAnna}},
    {"UpdateEndsThePendingRecord",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         records.Edit();
         records.Fields(1).SetValue("222");
         records.Update();
         // A second Update has nothing left to write.
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::NoPendingRecord);
     },
     {{"Anna", "222", "1234"}}},
    {"UpdatedFieldReadsBackBeforeAnyMove",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         EXPECT_EQ(records.Fields(1).Value(), kAnna.account);
         records.Edit();
         records.Fields(1).SetValue("neu");
         records.Update();
         // The record set shows the written value at once, with no move or requery.
         EXPECT_EQ(records.Fields(1).Value(), std::optional<std::string>("neu"));
     },
     {{"Anna", "neu", "1234"}}},
    // A change stored after the record was read is told once, even when it came before Edit;
    // the fields not written keep what is stored now.
    {"EditAfterAChangeSinceTheReadIsToldOnceAndKeepsTheValuesStoredNow",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         EXPECT_EQ(nameOf(records), "Anna");
         // Another connection renames the row after this set read it. The first Update is refused
         // with EntryChangedElsewhere, the second goes through and writes only the PIN, so the
         // outside name stays: Anderswo, 111, 0000.
         executeSql("Merkbox.mdb", "UPDATE Haupt SET name = 'Anderswo'");
         records.Edit();
         records.Fields(2).SetValue("0000");
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::EntryChangedElsewhere);
         records.Update();
     },
     {{"Anderswo", "111", "0000"}}},
    {"EditKeepsFieldsNotWritten",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         records.MoveNext();
         records.Edit();
         records.Fields(2).SetValue("5555");
         records.Update();
     },
     {kAnna, {"Bank", "DE00 1234", "5555"}}},
    {"AddNewReplacesPendingChange",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         records.Edit();
         records.Fields(0).SetValue("Verworfen");
         // AddNew drops the pending Edit, so Anna stays unchanged. Fields the new record never
         // sets are stored as null.
         records.AddNew();
         records.Fields(0).SetValue("Neu");
         records.Update();
     },
     {kAnna, {"Neu", std::nullopt, std::nullopt}}},
    {"EditReplacesPendingNewRecord",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         records.AddNew();
         records.Fields(0).SetValue("Verworfen");
         records.Edit();
         records.Fields(1).SetValue("999");
         records.Update();
         // The count of 1 shows the pending new record was dropped, not written.
         EXPECT_EQ(records.RecordCount(), 1);
     },
     {{"Anna", "999", "1234"}}},
    {"DeleteLeavesNoCurrentRecord",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         // After Delete there is no current record, yet Eof is false and the count drops at once.
         // Reading, bookmarking, editing or deleting again all fail until a move, and MoveNext
         // reaches the record after the deleted one.
         records.Delete();
         EXPECT_FALSE(records.Eof());
         EXPECT_EQ(causeOf([&] { records.Fields(0).Value(); }), StoreErrorCause::NoCurrentRecord);
         EXPECT_EQ(causeOf([&] { records.GetBookmark(); }), StoreErrorCause::NoCurrentRecord);
         EXPECT_EQ(causeOf([&] { records.Edit(); }), StoreErrorCause::NoCurrentRecord);
         EXPECT_EQ(causeOf([&] { records.Delete(); }), StoreErrorCause::NoCurrentRecord);
         EXPECT_EQ(records.RecordCount(), 1);
         records.MoveNext();
         EXPECT_EQ(nameOf(records), "Bank");
     },
     {kBank}},
    {"DeletingTheLastRecordThenMovingNextReachesEof",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         records.MoveNext();
         records.Delete();
         // Deleting the last record and moving on reaches Eof, not an error.
         records.MoveNext();
         EXPECT_TRUE(records.Eof());
     },
     {kAnna}},
    {"MoveFirstAfterDeletingTheOnlyRecordFailsAndEofHolds",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         records.Delete();
         // With no records left, MoveFirst fails and Eof holds.
         EXPECT_EQ(causeOf([&] { records.MoveFirst(); }), StoreErrorCause::NoCurrentRecord);
         EXPECT_TRUE(records.Eof());
     },
     {}},
    {"DeleteDropsPendingRecord",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         records.MoveNext();
         records.Edit();
         records.Fields(0).SetValue("X");
         // Delete drops the pending change, so Bank goes with its name unchanged rather than as X.
         records.Delete();
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::NoPendingRecord);
     },
     {kAnna}},
    {"BookmarkOfDeletedRecordFails",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         Bookmark anna = records.GetBookmark();
         records.Delete();
         // A bookmark to a deleted row gives NoSuchRecord, unlike the NoCurrentRecord of reading
         // after a delete.
         EXPECT_EQ(causeOf([&] { records.SetBookmark(anna); }), StoreErrorCause::NoSuchRecord);
     },
     {kBank}},
    {"RecordCountIgnoresPendingNewRecord",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         records.AddNew();
         // A pending new record is not counted until Update stores it.
         EXPECT_EQ(records.RecordCount(), 1);
         records.Update();
         EXPECT_EQ(records.RecordCount(), 2);
     },
     {kAnna, {std::nullopt, std::nullopt, std::nullopt}}},
    {"ReadingDuringAddNewSeesTheCurrentStoredRecord",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         records.AddNew();
         records.Fields(0).SetValue("Neu");
         // During AddNew, reads show the current stored record, not the pending values.
         EXPECT_EQ(nameOf(records), "Anna");
     },
     {kAnna}},
    {"AddNewAfterDeleteHasNoRecordToRead",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         records.Delete();
         // AddNew works even with no current record: only reading fails, and the new record's
         // fields can still be written.
         records.AddNew();
         EXPECT_EQ(causeOf([&] { records.Fields(0).Value(); }), StoreErrorCause::NoCurrentRecord);
         records.Fields(0).SetValue("Neu");
         records.Update();
     },
     {kBank, {"Neu", std::nullopt, std::nullopt}}},
    {"MoveFirstOnEmptyTableFailsAndEofHolds",
     {},
     [](RecordSource&, RecordSet& records) {
         EXPECT_TRUE(records.Eof());
         EXPECT_EQ(records.RecordCount(), 0);
         // On an empty table, Eof holds from the start, and MoveFirst, MoveNext and reads all fail
         // with NoCurrentRecord.
         EXPECT_EQ(causeOf([&] { records.MoveFirst(); }), StoreErrorCause::NoCurrentRecord);
         EXPECT_TRUE(records.Eof());
         EXPECT_EQ(causeOf([&] { records.MoveNext(); }), StoreErrorCause::NoCurrentRecord);
         EXPECT_EQ(causeOf([&] { records.Fields(0).Value(); }), StoreErrorCause::NoCurrentRecord);
     },
     {}},
    {"RecordsComeInTableOrder",
     {kClub, kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         // Records come in table order, not by name; at Eof, MoveNext fails.
         EXPECT_EQ(walk(records), (std::vector<std::string>{"Club", "Anna", "Bank"}));
         EXPECT_TRUE(records.Eof());
         EXPECT_EQ(causeOf([&] { records.MoveNext(); }), StoreErrorCause::NoCurrentRecord);
     },
     {kClub, kAnna, kBank}},
    {"AddedRecordIsStoredAtTheEndAndCurrentRecordStays",
     {kBank, kAnna},
     [](RecordSource&, RecordSet& records) {
         records.AddNew();
         // Aaa would sort first by name, so finding it last shows new records are appended; Bank
         // stays current after Update.
         records.Fields(0).SetValue("Aaa");
         records.Update();
         EXPECT_EQ(nameOf(records), "Bank");
         EXPECT_EQ(walk(records), (std::vector<std::string>{"Bank", "Anna", "Aaa"}));
     },
     {kBank, kAnna, {"Aaa", std::nullopt, std::nullopt}}},
    {"AddingAtEofStaysAtEof",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         records.MoveNext();
         records.AddNew();
         // A record added at Eof is stored with all fields null, and the set stays at Eof.
         records.Update();
         EXPECT_TRUE(records.Eof());
     },
     {kAnna, {std::nullopt, std::nullopt, std::nullopt}}},
    {"ValuesAreStoredExactly",
     {},
     [](RecordSource&, RecordSet& records) {
         records.AddNew();
         // Empty text, quotes, semicolons, dashes, non-ASCII letters, CR LF and tabs must come
         // back byte for byte, with no trimming or rewriting.
         records.Fields(0).SetValue("");
         records.Fields(1).SetValue("#");
         records.Fields(2).SetValue("  Grüße ÄÖÜ ß € 'x' \"y\" ; -- ");
         records.Update();
         records.AddNew();
         records.Fields(0).SetValue(" #");
         records.Fields(1).SetValue("# ");
         records.Fields(2).SetValue("Zeile\r\nzwei\ttab");
         records.Update();
     },
     {{"", "#", "  Grüße ÄÖÜ ß € 'x' \"y\" ; -- "}, {" #", "# ", "Zeile\r\nzwei\ttab"}}},
    {"NullStaysDistinctFromEmptyText",
     {{"", std::nullopt, ""}},
     [](RecordSource&, RecordSet& records) {
         // Empty text and null stay distinct in both directions: each is read as itself and can be
         // written over the other.
         EXPECT_EQ(records.Fields(0).Value(), std::optional<std::string>(""));
         EXPECT_EQ(records.Fields(1).Value(), std::nullopt);
         records.Edit();
         records.Fields(0).SetValue(std::nullopt);
         records.Fields(1).SetValue("");
         records.Update();
     },
     {{std::nullopt, "", ""}}},
    {"RefreshRereadsAndMakesTheFirstRecordCurrent",
     {kAnna, kBank},
     [](RecordSource& source, RecordSet& records) {
         records.MoveNext();
         records.Edit();
         executeSql("Merkbox.mdb", "INSERT INTO Haupt (name) VALUES ('Club')");
         // The old record set does not see the outside insert.
         EXPECT_EQ(records.RecordCount(), 2);
         // Refresh rereads the table into a new record set, which starts at the first record with
         // no pending Edit carried over.
         source.Refresh();
         RecordSet& fresh = source.Recordset();
         EXPECT_EQ(fresh.RecordCount(), 3);
         EXPECT_EQ(nameOf(fresh), "Anna");
         EXPECT_EQ(causeOf([&] { fresh.Update(); }), StoreErrorCause::NoPendingRecord);
     },
     {kAnna, kBank, {"Club", std::nullopt, std::nullopt}}},
    {"FailedUpdateKeepsThePendingRecord",
     {kAnna, kBank},
     [](RecordSource&, RecordSet& records) {
         records.Edit();
         records.Fields(0).SetValue("Anders");
         // The row being edited is deleted outside, so every Update fails with
         // EntryChangedElsewhere while the change stays pending, and the deletion stands.
         executeSql("Merkbox.mdb", "DELETE FROM Haupt WHERE name = 'Anna'");
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::EntryChangedElsewhere);
         EXPECT_EQ(causeOf([&] { records.Update(); }), StoreErrorCause::EntryChangedElsewhere);
     },
     {kBank}},
    {"FieldsOutsideTheTableFail",
     {kAnna},
     [](RecordSource&, RecordSet& records) {
         // Only indexes 0 to 2 and the three field names resolve; "id" is not a field.
         EXPECT_EQ(causeOf([&] { records.Fields(3); }), StoreErrorCause::NoSuchField);
         EXPECT_EQ(causeOf([&] { records.Fields(-1); }), StoreErrorCause::NoSuchField);
         EXPECT_EQ(causeOf([&] { records.Fields("id"); }), StoreErrorCause::NoSuchField);
         EXPECT_EQ(records.Fields("name").Value(), std::optional<std::string>("Anna"));
     },
     {kAnna}},
};

class RecordSetTest : public TempWorkingDirTest,
                      public ::testing::WithParamInterface<RecordSetCase> {};

TEST_P(RecordSetTest, ActsAndStoresAsExpected) {
    const RecordSetCase& scenario = GetParam();
    writeStore("Merkbox.mdb", scenario.before);
    {
        // Closing the fixture writes nothing that is still pending, so dropped edits must not show
        // in the table.
        UnlockedEntries entries;
        scenario.steps(entries.source, entries.records());
    }
    EXPECT_EQ(readEntries("Merkbox.mdb"), scenario.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordSetTest, ::testing::ValuesIn(kCases), CaseName());

class RecordSourceTest : public TempWorkingDirTest {};

// The password record is read by its field's name; it is written only by the master password
// operations, which compare it with what they read.
TEST_F(RecordSourceTest, PasswordRecordIsReachedByFieldNameAndNotWrittenThroughIt) {
    // Writes a store whose password record holds "#".
    writeStore("Merkbox.mdb", {}, std::string("#"));
    store::Engine engine{testKey()};
    store::Database database = engine.OpenDatabase("Merkbox.mdb");
    RecordSource passwords(engine, "Merkbox.mdb", "kennwort");
    passwords.Refresh();
    RecordSet& records = passwords.Recordset();
    EXPECT_EQ(records.Fields("passwort").Value(), std::optional<std::string>("#"));
    // The password table is readable through a record source, but Edit, AddNew and Delete are all
    // refused with a Database cause, and the stored value stays "#".
    EXPECT_EQ(causeOf([&] { records.Edit(); }), StoreErrorCause::Database);
    EXPECT_EQ(causeOf([&] { records.AddNew(); }), StoreErrorCause::Database);
    EXPECT_EQ(causeOf([&] { records.Delete(); }), StoreErrorCause::Database);
    EXPECT_EQ(readPassword("Merkbox.mdb"), std::optional<std::string>("#"));
}

TEST_F(RecordSourceTest, StaysUsableAfterTheDatabaseIsReleased) {
    writeStore("Merkbox.mdb", {kAnna});
    store::Engine engine{testKey()};
    RecordSource entries(engine, "Merkbox.mdb", "Haupt");
    {
        // The Database is released at the end of this scope, before the second Refresh.
        store::Database database = engine.OpenDatabase("Merkbox.mdb");
        entries.Refresh();
    }
    // Refresh still works after the Database object is gone and reads the same row.
    entries.Refresh();
    EXPECT_EQ(nameOf(entries.Recordset()), "Anna");
}

// A walk holds one read transaction; afterwards nothing of it may linger, or every write of
// this or another program would wait for a lock that is never given back.
TEST_F(RecordSourceTest, WalkReadsTogetherAndLeavesNoTransactionBehind) {
    writeStore("Merkbox.mdb", {kAnna, kBank});
    UnlockedEntries entries;
    RecordSet& records = entries.records();
    sqlite3* handle = entries.database.connection().handle();
    {
        // While a ReadTogether lives, the connection is inside a transaction, which
        // sqlite3_get_autocommit reports as 0.
        const store::ReadTogether walkLock(records.connection());
        EXPECT_EQ(sqlite3_get_autocommit(handle), 0);
        { const store::ReadTogether inner(records.connection()); }
        // An inner ReadTogether must leave the outer transaction open.
        EXPECT_EQ(sqlite3_get_autocommit(handle), 0) << "an inner walk ended the outer one";
        EXPECT_EQ(walk(records), (std::vector<std::string>{"Anna", "Bank"}));
    }
    // Once the outer one ends, autocommit is back, so the outside INSERT and this set's own Update
    // can take the write lock. Requery then shows the outside row after the changed one.
    EXPECT_NE(sqlite3_get_autocommit(handle), 0);
    executeSql("Merkbox.mdb", "INSERT INTO Haupt (name) VALUES ('Club')");
    records.MoveFirst();
    records.Edit();
    records.Fields(0).SetValue("Anne");
    records.Update();
    records.Requery();
    EXPECT_EQ(walk(records), (std::vector<std::string>{"Anne", "Bank", "Club"}));
}

TEST_F(RecordSourceTest, CannotBeUsedBeforeTheStoreIsOpened) {
    writeStore("Merkbox.mdb", {kAnna});
    store::Engine engine{testKey()};
    RecordSource entries(engine, "Merkbox.mdb", "Haupt");
    // Before OpenDatabase, both Recordset and Refresh fail with NotOpen.
    EXPECT_EQ(causeOf([&] { entries.Recordset(); }), StoreErrorCause::NotOpen);
    EXPECT_EQ(causeOf([&] { entries.Refresh(); }), StoreErrorCause::NotOpen);
}

TEST_F(RecordSourceTest, UnknownTableIsNotAStoreOfThisProgram) {
    writeStore("Merkbox.mdb", {});
    store::Engine engine{testKey()};
    store::Database database = engine.OpenDatabase("Merkbox.mdb");
    RecordSource other(engine, "Merkbox.mdb", "Fremd");
    // A table name the store does not have is reported as NotAMerkboxStore, not as a plain
    // database error.
    EXPECT_EQ(causeOf([&] { other.Refresh(); }), StoreErrorCause::NotAMerkboxStore);
}

TEST_F(RecordSourceTest, SecretFieldsAreSealedAndNeedTheUnlockedVault) {
    writeStore("Merkbox.mdb", {kAnna});
    store::Engine engine{testKey()};
    store::Database database = engine.OpenDatabase("Merkbox.mdb");
    RecordSource entries(engine, "Merkbox.mdb", "Haupt");
    entries.Refresh();
    RecordSet& records = entries.Recordset();
    EXPECT_EQ(nameOf(records), "Anna");
    // The name is plain text, but account and PIN are sealed: while the engine's vault is locked,
    // reading and writing them fail with VaultLocked.
    EXPECT_EQ(causeOf([&] { records.Fields(1).Value(); }), StoreErrorCause::VaultLocked);
    records.Edit();
    EXPECT_EQ(causeOf([&] { records.Fields(2).SetValue("0000"); }), StoreErrorCause::VaultLocked);
    // The vault is unlocked with the stored password record and the master password; the same
    // record set then reads and writes the sealed fields.
    ASSERT_TRUE(engine.vault().unlock(*readPassword("Merkbox.mdb"), kMasterPassword));
    EXPECT_EQ(records.Fields(1).Value(), kAnna.account);
    records.Fields(2).SetValue("0000");
    records.Update();
    store::Connection raw("Merkbox.mdb", testKey());
    store::Statement select = raw.prepare("SELECT account, pin FROM Haupt");
    ASSERT_TRUE(select.step());
    // The stored columns must not contain the plain account or PIN anywhere in their text.
    EXPECT_EQ(select.columnText(0).find("111"), std::string::npos);
    EXPECT_EQ(select.columnText(1).find("0000"), std::string::npos);
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Anna", "111", "0000"}}));
}

// Sealed values are padded to whole blocks, so the stored text does not give a short PIN away.
TEST_F(RecordSourceTest, StoredLengthDoesNotTellTheLengthOfASecret) {
    writeStore("Merkbox.mdb", {});
    UnlockedEntries entries;
    RecordSet& records = entries.records();
    // PINs of 1, 31 and 32 characters: the first two must give the same stored length, and the
    // third a longer one.
    for (const std::string& pin : {std::string("1"), std::string(31, '7'), std::string(32, '7')}) {
        records.AddNew();
        records.Fields(0).SetValue("PIN " + std::to_string(pin.size()));
        records.Fields(2).SetValue(pin);
        records.Update();
    }
    store::Connection raw("Merkbox.mdb", testKey());
    store::Statement lengths = raw.prepare("SELECT length(pin) FROM Haupt ORDER BY rowid");
    std::vector<std::int64_t> stored;
    while (lengths.step()) {
        stored.push_back(lengths.columnInt64(0));
    }
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0], stored[1]);
    EXPECT_GT(stored[2], stored[1]);
    EXPECT_EQ(readEntries("Merkbox.mdb"),
              (std::vector<Entry>{{"PIN 1", std::nullopt, "1"},
                                  {"PIN 31", std::nullopt, std::string(31, '7')},
                                  {"PIN 32", std::nullopt, std::string(32, '7')}}));
}

TEST_F(RecordSourceTest, SealedValueMovedToTheOtherFieldIsRefused) {
    writeStore("Merkbox.mdb", {kAnna});
    // The sealed PIN is copied over the sealed account, so a sealed value is tied to its field.
    // The account then fails with SealBroken, while the PIN still opens.
    executeSql("Merkbox.mdb", "UPDATE Haupt SET account = pin");
    UnlockedEntries entries;
    EXPECT_EQ(causeOf([&] { entries.records().Fields(1).Value(); }), StoreErrorCause::SealBroken);
    EXPECT_EQ(entries.records().Fields(2).Value(), kAnna.pin);
}

}  // namespace
}  // namespace merkbox::testing
