#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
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

// Works in another folder for as long as it lives.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

// Where the start finds the copies and puts them, as the message names them.
std::filesystem::path hereFile(const std::string& name) {
    return std::filesystem::canonical(".") / name;
}

std::filesystem::path backupFolderHere() {
    return std::filesystem::absolute(store::backupFolderOf("Merkbox.mdb")).lexically_normal();
}

session::ConflictCopies outcome(std::size_t entriesCameIn,
                                std::vector<std::filesystem::path> merged,
                                std::vector<std::filesystem::path> otherPassword = {},
                                std::vector<std::filesystem::path> notMerged = {},
                                std::vector<std::filesystem::path> listChanged = {}) {
    session::ConflictCopies copies;
    copies.listChanged = std::move(listChanged);
    copies.entriesCameIn = entriesCameIn;
    copies.merged = std::move(merged);
    copies.otherPassword = std::move(otherPassword);
    copies.notMerged = std::move(notMerged);
    copies.backupFolder = backupFolderHere();
    return copies;
}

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
                  texts::mergedCopiesText(outcome(2, {hereFile(copy.file)})));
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
    EXPECT_EQ(host.messages.back().text, texts::mergedCopiesText(outcome(0, {}, {hereFile(copy)})));
    // The whole path, so that the command works in any folder.
    EXPECT_NE(
        host.messages.back().text.find("merkbox --merge '" + hereFile("").string() +
                                       "Merkbox (Laptop'\\''s conflicted copy 2026-12-14).mdb'"),
        std::string::npos);
    EXPECT_TRUE(fileBytes(copy) == copyBytes);
    EXPECT_EQ(readEntries("Merkbox.mdb"), std::vector<Entry>{kBankEntry});
}

// A move into the backup folder cut off between its link and its unlink left the copy in both
// places: the next start merges it (nothing new) and removes the one beside the store.
TEST_F(ConflictCopiesAtStartTest, ACopyLeftInBothPlacesByACutOffMoveGoesFromBesideTheStore) {
    const std::string copy = "Merkbox.sync-conflict-20261214-153000-ABCDEF7.mdb";
    writeStoreAndCopy(copy);
    start();
    unlock();
    ASSERT_TRUE(std::filesystem::exists(backupFolderHere() / copy));
    std::filesystem::create_hard_link(backupFolderHere() / copy, copy);
    restart();
    unlock();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages.back().text, texts::mergedCopiesText(outcome(0, {hereFile(copy)})));
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_TRUE(std::filesystem::exists(backupFolderHere() / copy));
}

// Where Merkbox.mdb is a link to the file in a synced folder (which costs the start's backup),
// the sync tool puts its copies beside that file: they are found there.
TEST_F(ConflictCopiesAtStartTest, ACopyBesideTheFileThatTheStoreLinksToIsMerged) {
    const std::string copy = "Merkbox (conflicted copy 2026-12-14 153000).mdb";
    std::filesystem::create_directory("Sync");
    {
        const InFolder inSync("Sync");
        writeStoreAndCopy(copy);
    }
    std::filesystem::create_symlink("Sync/Merkbox.mdb", "Merkbox.mdb");
    start();
    unlock();
    // The start has said already that it keeps no backup of a link.
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().text,
              texts::mergedCopiesText(outcome(2, {hereFile("Sync") / copy})));
    EXPECT_EQ(sortedEntries("Sync/Merkbox.mdb"),
              (std::vector<Entry>{{"Bank", "DE01", "2222"}, kMailEntry, {"Neu", "n", "3"}}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("Sync") / copy));
}

// A file under a copy's name that does not open here is named with the command, which tells
// what is wrong with it, and left as it is.
TEST_F(ConflictCopiesAtStartTest, ACopyThatDoesNotOpenIsNamedWithTheCommandAndLeftAlone) {
    writeStore("Merkbox.mdb", {kBankEntry});
    const std::string copy = "Merkbox.sync-conflict-20261214-153000-ABCDEF7.mdb";
    writeBytes(copy, std::string(8192, 'x'));
    start();
    unlock();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages.back().text, texts::mergedCopiesText(outcome(0, {}, {hereFile(copy)})));
    EXPECT_EQ(fileBytes(copy), std::string(8192, 'x'));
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
    EXPECT_EQ(host.messages.back().text,
              texts::mergedCopiesText(outcome(0, {}, {}, {}, {hereFile(copy)})));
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
    session::ConflictCopies copies;
    copies.backupFolder = "/home/anna/Sync/Merkbox-Sicherungen";
    EXPECT_EQ(texts::mergedCopiesText(copies), "");

    copies.entriesCameIn = 1;
    copies.merged = {"/home/anna/Sync/A.mdb"};
    EXPECT_EQ(texts::mergedCopiesText(copies),
              "Die Konfliktkopie „A.mdb“ wurde mit „Merkbox.mdb“ zusammengeführt; 1 Eintrag "
              "wurde übernommen. Die Kopie liegt jetzt im Ordner "
              "„/home/anna/Sync/Merkbox-Sicherungen“.");

    copies.entriesCameIn = 0;
    copies.merged = {"/home/anna/Sync/A.mdb", "/home/anna/Sync/B.mdb"};
    EXPECT_EQ(texts::mergedCopiesText(copies),
              "Die Konfliktkopien „A.mdb“ und „B.mdb“ wurden mit „Merkbox.mdb“ "
              "zusammengeführt; sie brachten keine Änderung. Die zusammengeführten Kopien liegen "
              "jetzt im Ordner „/home/anna/Sync/Merkbox-Sicherungen“.");

    copies.merged = {};
    copies.notMoved = {"/home/anna/Sync/A.mdb"};
    copies.otherPassword = {"/home/anna/Sync/Anna's B.mdb"};
    copies.listChanged = {"/home/anna/Sync/D.mdb"};
    copies.notMerged = {"/home/anna/Sync/C.mdb"};
    EXPECT_EQ(texts::mergedCopiesText(copies),
              "Die Konfliktkopie „A.mdb“ wurde mit „Merkbox.mdb“ zusammengeführt; sie brachte "
              "keine Änderung.\n\n"
              "Die Konfliktkopie „A.mdb“ konnte nicht in den Ordner "
              "„/home/anna/Sync/Merkbox-Sicherungen“ gelegt werden. Sie ist zusammengeführt; Sie "
              "können sie löschen.\n\n"
              "Die Konfliktkopie „Anna's B.mdb“ öffnet sich nicht mit diesem Master-Passwort. Mit "
              "dem Befehl merkbox --merge '/home/anna/Sync/Anna'\\''s B.mdb' wird sie mit "
              "„Merkbox.mdb“ zusammengeführt; danach können Sie sie löschen.\n\n"
              "Die Konfliktkopie „D.mdb“ wird nicht zusammengeführt: In ihr wurde die Liste der "
              "Einträge außerhalb von Merkbox verändert. Sie liegt unverändert in "
              "„/home/anna/Sync“.\n\n"
              "Die Konfliktkopie „C.mdb“ konnte nicht zusammengeführt werden. Sie liegt "
              "unverändert in „/home/anna/Sync“.");
}

}  // namespace
}  // namespace merkbox::testing
