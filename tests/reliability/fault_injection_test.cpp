#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/backups.h"
#include "store/compaction.h"
#include "store/connection.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/store_error.h"
#include "support/case_name.h"
#include "support/failing_disk.h"
#include "support/sample_entries.h"
#include "support/unlocked_window.h"

namespace merkbox::testing {
namespace {

using store::CompactionStep;
using store::StoreError;
using store::StoreErrorCause;

enum class Action { NewEntry, Change, Delete };

struct WriteFaultCase {
    std::string name;
    Action action;
    // Where the save or delete breaks: at a step of SQLite's commit, or, without a disk fault,
    // refused by the record set before anything is written.
    std::optional<DiskFault> diskFault;
    // The window's rows while the typed entry waits, and the store after the retry.
    std::vector<std::string> editRow;
    std::vector<Entry> afterRetry;
};

void PrintTo(const WriteFaultCase& c, std::ostream* out) {
    *out << c.name;
}

// Every stored record with its key, its fields exactly as stored (secrets still sealed), once
// the store has passed the full integrity check.
std::vector<std::string> storedRecords(const std::filesystem::path& file) {
    store::Connection connection(file, testKey());
    store::checkIntegrity(connection, true);
    std::vector<std::string> records;
    for (const char* table : {"Haupt", "kennwort"}) {
        store::Statement select =
            connection.prepare(std::string("SELECT rowid, * FROM ") + table + " ORDER BY rowid");
        while (select.step()) {
            std::string record = table;
            for (int column = 0; column < select.columnCount(); ++column) {
                record += "|" + std::to_string(select.columnType(column)) + ":" +
                          select.columnBytes(column);
            }
            records.push_back(record);
        }
    }
    return records;
}

class WriteFaultTest : public UnlockedWindowTest,
                       public ::testing::WithParamInterface<WriteFaultCase> {
  protected:
    void injectFault() {
        if (GetParam().diskFault) {
            disk_.failNext(*GetParam().diskFault);
            return;
        }
        merkbox().Daten1.Recordset().setWriteHook([this](store::RecordWrite) {
            if (!refused_) {
                refused_ = true;
                throw StoreError(StoreErrorCause::Io, "Merkbox.mdb", "injected");
            }
        });
    }

    bool faultStruck() const { return GetParam().diskFault ? disk_.struck() : refused_; }

    // Types the entry and saves or deletes it, as the user does.
    void act() {
        select("Mail");
        switch (GetParam().action) {
            case Action::NewEntry:
                merkbox().Command4.click();
                typeRow("Club", "7", "x");
                save();
                break;
            case Action::Change:
                merkbox().Command5.click();
                type(merkbox().Text3, "!");
                save();
                break;
            case Action::Delete:
                host.answer(ui::Answer::Yes);
                merkbox().Command3.click();
                break;
        }
    }

    void retry() {
        if (GetParam().action == Action::Delete) {
            select("Mail");
            host.answer(ui::Answer::Yes);
            merkbox().Command3.click();
        } else {
            save();
        }
    }

    std::vector<std::string> editRow() {
        return {merkbox().Text1.text(), merkbox().Text2.text(), merkbox().Text3.text()};
    }

  private:
    // Registered before the window opens the store, so its connection writes through it.
    FailingDisk disk_;
    bool refused_ = false;
};

TEST_P(WriteFaultTest, StoreKeepsWhatItHeldAndTheRetryStoresTheChange) {
    const WriteFaultCase& c = GetParam();
    startWith({kBank, kMail});
    const std::string before = fileBytes("Merkbox.mdb");
    const std::vector<std::string> records = storedRecords("Merkbox.mdb");
    injectFault();
    act();
    ASSERT_TRUE(faultStruck());
    if (!c.diskFault) {
        EXPECT_TRUE(fileBytes("Merkbox.mdb") == before) << "the store's bytes changed";
    } else {
        // SQLCipher encrypts every page it writes under a fresh nonce, the pages it rolls back
        // from the journal as well: the bytes change, but not one stored byte of any record.
        EXPECT_TRUE(storedRecords("Merkbox.mdb") == records) << "the stored records changed";
    }
    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{kBank, kMail}));
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    if (c.action == Action::Delete) {
        EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Mail"}));
    } else {
        ASSERT_EQ(host.messages.size(), 2u);
        EXPECT_EQ(host.messages[1].text.rfind("Die Daten konnten nicht gespeichert werden.", 0),
                  0u);
        EXPECT_EQ(host.messages[1].icon, ui::Icon::Exclamation);
        EXPECT_TRUE(merkbox().Text1.visible());
        EXPECT_FALSE(merkbox().Combo1.visible());
        EXPECT_TRUE(merkbox().Command2.enabled());
        EXPECT_EQ(merkbox().modus,
                  c.action == Action::NewEntry ? FormMerkbox::kNewEntry : FormMerkbox::kChanging);
        EXPECT_EQ(editRow(), c.editRow);
    }
    retry();
    EXPECT_EQ(readEntries("Merkbox.mdb"), c.afterRetry);
    EXPECT_EQ(merkbox().modus, FormMerkbox::kViewing);
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

std::vector<WriteFaultCase> writeFaultCases() {
    const std::vector<std::string> newRow{"Club", "7", "x"};
    const std::vector<std::string> changedRow{"Mail", "anna@example.org", "geheim!"};
    const std::vector<Entry> added{kBank, kMail, {"Club", "7", "x"}};
    const std::vector<Entry> changed{kBank, {"Mail", "anna@example.org", "geheim!"}};
    const std::vector<Entry> deleted{kBank};
    std::vector<WriteFaultCase> cases;
    const std::pair<const char*, std::optional<DiskFault>> faults[] = {
        {"Refused", std::nullopt},
        {"JournalWriteFails", DiskFault::JournalWrite},
        {"StoreWriteFails", DiskFault::StoreWrite},
        {"StoreSyncFails", DiskFault::StoreSync},
    };
    for (const auto& [faultName, fault] : faults) {
        const std::string suffix(faultName);
        cases.push_back({"NewEntry" + suffix, Action::NewEntry, fault, newRow, added});
        cases.push_back({"Change" + suffix, Action::Change, fault, changedRow, changed});
        cases.push_back({"Delete" + suffix, Action::Delete, fault, {}, deleted});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFaultTest, ::testing::ValuesIn(writeFaultCases()), CaseName());

// A compaction that fails at any step before the store is replaced: the program starts on the
// store as it was, and says once the password is given that it kept no backup, and why.
struct CompactionFaultCase {
    std::string name;
    CompactionStep step;
    StoreErrorCause cause = StoreErrorCause::Io;
    std::string reason = "Die Datei „Merkbox.mdb“ kann nicht gelesen oder geschrieben werden.";
};

void PrintTo(const CompactionFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class StartupCompactionFaultTest : public WindowsTest,
                                   public ::testing::WithParamInterface<CompactionFaultCase> {};

TEST_P(StartupCompactionFaultTest, StoreIsUnchangedAndTheProgramOpensNormally) {
    writeStore("Merkbox.mdb", {kBank, kMail});
    const std::string before = fileBytes("Merkbox.mdb");
    bool struck = false;
    auto engine = testEngine();
    engine->setCompactionHook([&](CompactionStep step, const std::filesystem::path& copy) {
        if (step == GetParam().step) {
            struck = true;
            throw StoreError(GetParam().cause, copy, "injected");
        }
    });
    // A new window set, whose engine carries the hook, starts on the store.
    restart(std::move(engine));
    ASSERT_TRUE(struck);
    EXPECT_TRUE(host.messages.empty());
    ASSERT_TRUE(host.isShown(frage()));
    type(frage().Textpwfrage, kMasterPassword);
    frage().Command3.click();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text,
              "Beim Start konnte Merkbox keine Sicherung der Datei „Merkbox.mdb“ anlegen. " +
                  GetParam().reason +
                  "\r\n\r\nMerkbox arbeitet ohne neue Sicherung weiter und versucht es beim "
                  "nächsten Start wieder.");
    EXPECT_EQ(host.messages[0].icon, ui::Icon::Exclamation);
    ASSERT_TRUE(merkbox().enabled());
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Bank", "Mail"}));
    EXPECT_EQ(merkbox().Text5.text(), "DE00 1234");
    EXPECT_TRUE(fileBytes("Merkbox.mdb") == before) << "the store's bytes changed";
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
    // A generation linked to a store that stays in place would change with it.
    EXPECT_TRUE(store::listGenerations("Merkbox.mdb").empty());
    struct stat status {};
    ASSERT_EQ(::stat("Merkbox.mdb", &status), 0);
    EXPECT_EQ(status.st_nlink, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartupCompactionFaultTest,
    ::testing::Values(CompactionFaultCase{"WriteCopy", CompactionStep::WriteCopy},
                      CompactionFaultCase{"FlushCopy", CompactionStep::FlushCopy},
                      CompactionFaultCase{"VerifyCopy", CompactionStep::VerifyCopy},
                      CompactionFaultCase{"KeepGeneration", CompactionStep::KeepGeneration},
                      CompactionFaultCase{"Rename", CompactionStep::Rename},
                      CompactionFaultCase{"WriteCopyOnAFullDisk", CompactionStep::WriteCopy,
                                          StoreErrorCause::DiskFull,
                                          "Der Datenträger ist voll. Bitte geben Sie "
                                          "Speicherplatz frei."}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
