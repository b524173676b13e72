#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/conflict_copies.h"
#include "store/engine.h"
#include "support/case_name.h"
#include "support/merge_fixture.h"
#include "support/store_fixture.h"
#include "support/windows_fixture.h"
#include "texts/merged_copies_text.h"

// The sync tools' conflict copies of the store at the start: merged once the master password is
// given, moved into the backup folder and told of in one message; every other file is left alone.

namespace merkbox::testing {
namespace {

struct CopyName {
    std::string name;
    std::string file;
    bool conflictCopy;
};

const std::vector<CopyName> kCopyNames = {
    {"Syncthing", "Merkbox.sync-conflict-20261214-153000-ABCDEF7.mdb", true},
    {"Nextcloud", "Merkbox (conflicted copy 2026-12-14 153000).mdb", true},
    {"NextcloudOlder", "Merkbox_conflict-20261214-153000.mdb", true},
    {"Dropbox", "Merkbox (Laptop's conflicted copy 2026-12-14).mdb", true},
    {"DropboxSecondOfTheDay", "Merkbox (Laptop's conflicted copy 2026-12-14 (1)).mdb", true},
    {"TheStoreItself", "Merkbox.mdb", false},
    {"TheCompactionCopy", "XMerkbox.mdb", false},
    {"AnotherStore", "Merkbox-alt.mdb", false},
    {"ACopyByHand", "Merkbox (Kopie).mdb", false},
    {"SyncthingOfAnotherFile", "Notizen.sync-conflict-20261214-153000-ABCDEF7.mdb", false},
    {"SyncthingTemporaryFile", ".syncthing.Merkbox.mdb.tmp", false},
    {"AnotherExtension", "Merkbox.sync-conflict-20261214-153000-ABCDEF7.txt", false},
};

class ConflictCopyNameTest : public ::testing::TestWithParam<CopyName> {};

TEST_P(ConflictCopyNameTest, IsRecognisedByItsSyncToolsPattern) {
    EXPECT_EQ(store::isConflictCopyName(GetParam().file), GetParam().conflictCopy);
}

INSTANTIATE_TEST_SUITE_P(Names, ConflictCopyNameTest, ::testing::ValuesIn(kCopyNames), CaseName());

const Entry kBankEntry{"Bank", "DE01", "1111"};
const Entry kMailEntry{"Mail", "anna", "pw"};

class ConflictCopiesAtStartTest : public WindowsTest {
  protected:
    void unlock() {
        type(frage().Textpwfrage, kMasterPassword);
        frage().Command3.click();
        ASSERT_TRUE(merkbox().enabled());
    }

    // The store, and a copy of it changed on another computer under the given name.
    static void writeStoreAndCopy(const std::string& copy) {
        writeStore("Merkbox.mdb", {kBankEntry, kMailEntry});
        { EditedStore common("Merkbox.mdb"); }
        std::filesystem::copy_file("Merkbox.mdb", copy);
        EditedStore theirs(copy);
        theirs.change("Bank", {"Bank", "DE01", "2222"});
        theirs.add({"Neu", "n", "3"});
    }
};

TEST_F(ConflictCopiesAtStartTest, ACopyOfEachSyncToolIsMergedAndMovedIntoTheBackupFolder) {
    for (const CopyName& copy : kCopyNames) {
        if (!copy.conflictCopy) {
            continue;
        }
        SCOPED_TRACE(copy.file);
        writeStoreAndCopy(copy.file);
        writeBytes("Notizen.txt", "bleibt");
        writeBytes("Merkbox (Kopie).mdb", fileBytes(copy.file));
        restart();
        unlock();
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages.back().text,
                  texts::mergedCopiesText(2, {copy.file}, store::kBackupFolderName, {}));
        EXPECT_EQ(sortedEntries("Merkbox.mdb"),
                  (std::vector<Entry>{{"Bank", "DE01", "2222"}, kMailEntry, {"Neu", "n", "3"}}));
        EXPECT_FALSE(std::filesystem::exists(copy.file));
        EXPECT_TRUE(std::filesystem::exists(store::backupFolderOf("Merkbox.mdb") / copy.file));
        EXPECT_TRUE(std::filesystem::exists("Notizen.txt"));
        EXPECT_TRUE(std::filesystem::exists("Merkbox (Kopie).mdb"));

        // The next start finds nothing more to do.
        restart();
        unlock();
        EXPECT_TRUE(host.messages.empty());
        std::filesystem::remove_all(store::backupFolderOf("Merkbox.mdb"));
        std::filesystem::remove("Merkbox.mdb");
        std::filesystem::remove("Merkbox (Kopie).mdb");
    }
}

TEST_F(ConflictCopiesAtStartTest, ACopyWithAnotherPasswordIsNamedWithTheCommandThatMergesIt) {
    writeStore("Merkbox.mdb", {kBankEntry});
    const std::string copy = "Merkbox (Laptop's conflicted copy 2026-12-14).mdb";
    writeStore(copy, {kMailEntry}, std::string("Anderes"));
    const std::string copyBytes = fileBytes(copy);
    start();
    unlock();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages.back().text,
              texts::mergedCopiesText(0, {}, store::kBackupFolderName, {copy}));
    EXPECT_NE(host.messages.back().text.find(
                  "merkbox --merge 'Merkbox (Laptop'\\''s conflicted copy 2026-12-14).mdb'"),
              std::string::npos);
    EXPECT_TRUE(fileBytes(copy) == copyBytes);
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{kBankEntry});
}

// A copy edited outside the program (here given deletions of every entry) could empty the
// store: it is named in the message, not merged, and stays where it is.
TEST_F(ConflictCopiesAtStartTest, ACopyChangedOutsideTheProgramIsNotMerged) {
    const std::string copy = "Merkbox.sync-conflict-20261214-153000-ABCDEF7.mdb";
    writeStoreAndCopy(copy);
    executeSql(copy,
               "INSERT INTO deleted_entry (identity, ancestry) SELECT identity, ancestry FROM "
               "entry_origin");
    const std::string copyBytes = fileBytes(copy);
    start();
    unlock();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages.back().text.find(copy), std::string::npos);
    EXPECT_EQ(sortedEntries("Merkbox.mdb"), (std::vector<Entry>{kBankEntry, kMailEntry}));
    EXPECT_TRUE(fileBytes(copy) == copyBytes);
}

// The prompt after a lock is no start: a copy is not looked for, nor named, a second time.
TEST_F(ConflictCopiesAtStartTest, ThePromptAfterALockLooksForNoCopies) {
    writeStore("Merkbox.mdb", {kBankEntry});
    const std::string copy = "Merkbox.sync-conflict-20261214-153000-ABCDEF7.mdb";
    writeStore(copy, {kMailEntry}, std::string("Anderes"));
    start();
    unlock();
    ASSERT_EQ(host.messages.size(), 1u);
    host.messages.clear();
    windows().lock();
    unlock();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(std::filesystem::exists(copy));
}

TEST_F(ConflictCopiesAtStartTest, NothingHappensWhileAnotherMerkboxHasTheStoreOpen) {
    const std::string copy = "Merkbox (conflicted copy 2026-12-14 153000).mdb";
    writeStoreAndCopy(copy);
    const std::string copyBytes = fileBytes(copy);
    store::Engine other(testKey());
    const store::Database open = other.OpenDatabase("Merkbox.mdb");
    start();
    unlock();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(fileBytes(copy) == copyBytes);
    EXPECT_EQ(sortedEntries("Merkbox.mdb"), (std::vector<Entry>{kBankEntry, kMailEntry}));
}

TEST(MergedCopiesTextTest, CountsAndNamesInGerman) {
    EXPECT_EQ(texts::mergedCopiesText(1, {"A.mdb"}, "Merkbox-Sicherungen", {}),
              "Die Konfliktkopie „A.mdb“ wurde mit „Merkbox.mdb“ zusammengeführt; 1 Eintrag "
              "wurde übernommen. Die Kopie liegt jetzt im Ordner „Merkbox-Sicherungen“.");
    EXPECT_EQ(texts::mergedCopiesText(0, {"A.mdb", "B.mdb"}, "Merkbox-Sicherungen", {}),
              "Die Konfliktkopien „A.mdb“ und „B.mdb“ wurden mit „Merkbox.mdb“ "
              "zusammengeführt; sie brachten keine Änderung. Die Kopien liegen jetzt im Ordner "
              "„Merkbox-Sicherungen“.");
    EXPECT_EQ(texts::mergedCopiesText(0, {}, "Merkbox-Sicherungen", {}), "");
}

}  // namespace
}  // namespace merkbox::testing
