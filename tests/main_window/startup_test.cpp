#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/engine.h"
#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/windows_fixture.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

class StartupWindowTest : public WindowsTest {};

TEST_F(StartupWindowTest, FreshStoreOpensTheFirstStartWindowOverAnEmptyMainWindow) {
    start();
    EXPECT_TRUE(host.isShown(startform()));
    EXPECT_FALSE(host.isShown(frage()));
    EXPECT_TRUE(host.isShown(merkbox()));
    EXPECT_FALSE(merkbox().enabled());
    EXPECT_EQ(host.log, (std::vector<std::string>{"show: pwstartform", "show: FormMerkbox"}));
    EXPECT_TRUE(merkbox().Combo1.items().empty());
    EXPECT_EQ(merkbox().Label3.caption(), "0  Einträge gespeichert");
    for (ui::TextBox* box : {&merkbox().Text1, &merkbox().Text2, &merkbox().Text3, &merkbox().Text4,
                             &merkbox().Text5, &merkbox().Text6}) {
        EXPECT_EQ(box->text(), "") << box->name();
    }
    EXPECT_FALSE(merkbox().Command2.enabled());
    EXPECT_FALSE(merkbox().Command3.enabled());
    EXPECT_FALSE(merkbox().Command5.enabled());
    EXPECT_FALSE(merkbox().Check1.enabled());
    EXPECT_TRUE(merkbox().Command4.enabled());
    EXPECT_EQ(merkbox().modus, FormMerkbox::kViewing);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(StartupWindowTest, StoreWithEntriesShowsThePromptAndTheFirstEntryBehindIt) {
    writeStore("Merkbox.mdb",
               {{"Mail", "anna@example.org", "pw1"}, {"Bank", "DE00", "4711"}, {"Club", "7", "x"}},
               std::string("Meister"));
    writeBytes("XMerkbox.mdb", "left over");
    start();
    EXPECT_TRUE(host.isShown(frage()));
    EXPECT_FALSE(host.isShown(startform()));
    EXPECT_FALSE(merkbox().enabled());
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"Mail", "Bank", "Club"}));
    EXPECT_EQ(merkbox().Combo1.listIndex(), -1);
    EXPECT_EQ(merkbox().Combo1.text(), "");
    EXPECT_EQ(merkbox().Label3.caption(), "3  Einträge gespeichert");
    // The secrets stay sealed until the master password has been given.
    EXPECT_EQ(merkbox().Text6.text(), "Mail");
    EXPECT_EQ(merkbox().Text5.text(), "");
    EXPECT_EQ(merkbox().Text4.text(), "");
    EXPECT_EQ(merkbox().Text1.text(), "Mail");
    EXPECT_EQ(merkbox().Text2.text(), "");
    EXPECT_EQ(merkbox().Text3.text(), "");
    EXPECT_FALSE(merkbox().Text1.visible());
    EXPECT_TRUE(merkbox().Check1.enabled());
    EXPECT_FALSE(merkbox().Command2.enabled());
    EXPECT_TRUE(merkbox().Command3.enabled());
    EXPECT_TRUE(merkbox().Command5.enabled());
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

TEST_F(StartupWindowTest, EmptyFirstNameLeavesTheRevealDisabled) {
    writeStore("Merkbox.mdb", {{"", "1", "2"}, {"Bank", "3", "4"}});
    start();
    EXPECT_FALSE(merkbox().Check1.enabled());
    EXPECT_EQ(merkbox().Combo1.items(), (std::vector<std::string>{"", "Bank"}));
}

TEST_F(StartupWindowTest, NameWithoutValueGetsNoListItem) {
    writeStore("Merkbox.mdb", {{std::nullopt, "1", "2"}, {"Bank", "3", "4"}});
    start();
    EXPECT_EQ(merkbox().Combo1.items(), std::vector<std::string>{"Bank"});
    EXPECT_EQ(merkbox().Text6.text(), "");
    EXPECT_FALSE(merkbox().Check1.enabled());
}

struct PasswordCase {
    std::string name;
    std::string stored;
    bool firstStart;
};

void PrintTo(const PasswordCase& stored, std::ostream* out) {
    *out << '"' << stored.stored << '"';
}

class StoredPasswordTest : public WindowsTest,
                           public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(StoredPasswordTest, OnlyTheExactSentinelOpensTheFirstStartWindow) {
    writeStore("Merkbox.mdb", {}, GetParam().stored);
    start();
    EXPECT_EQ(host.isShown(startform()), GetParam().firstStart);
    EXPECT_EQ(host.isShown(frage()), !GetParam().firstStart);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredPasswordTest,
                         ::testing::Values(PasswordCase{"Sentinel", "#", true},
                                           PasswordCase{"BlankBeforeSentinel", " #", false},
                                           PasswordCase{"BlankAfterSentinel", "# ", false},
                                           PasswordCase{"SentinelTwice", "##", false},
                                           PasswordCase{"AnyText", "geheim", false},
                                           PasswordCase{"EmptyText", "", false}),
                         CaseName());

struct CountCase {
    std::string name;
    int entries;
    std::string label;
};

void PrintTo(const CountCase& count, std::ostream* out) {
    *out << count.entries << " entries";
}

class CountLabelTest : public WindowsTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountLabelTest, CountsTheListedNames) {
    std::vector<Entry> entries;
    for (int i = 0; i < GetParam().entries; ++i) {
        entries.push_back({"E" + std::to_string(i), "1", "2"});
    }
    writeStore("Merkbox.mdb", entries);
    start();
    EXPECT_EQ(merkbox().Label3.caption(), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountLabelTest,
                         ::testing::Values(CountCase{"NoEntry", 0, "0  Einträge gespeichert"},
                                           CountCase{"OneEntry", 1, "1  Eintrag gespeichert"},
                                           CountCase{"TwoEntries", 2, "2  Einträge gespeichert"},
                                           CountCase{"TenEntries", 10, "10  Einträge gespeichert"}),
                         CaseName());

TEST_F(StartupWindowTest, EndingStoresNothing) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    start();
    const std::string stored = fileBytes("Merkbox.mdb");
    merkbox().setEnabled(true);
    merkbox().Text1.setText("ungespeichert");
    EXPECT_THROW(merkbox().Command1.click(), ui::ProgramEnded);
    EXPECT_TRUE(host.ended());
    EXPECT_EQ(host.log.back(), "end");
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(fileBytes("Merkbox.mdb"), stored);
}

TEST_F(StartupWindowTest, CloseRequestEndsTheProgramWithoutAQuestion) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    start();
    const std::string stored = fileBytes("Merkbox.mdb");
    EXPECT_THROW(merkbox().Form_QueryUnload(), ui::ProgramEnded);
    EXPECT_TRUE(host.ended());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(fileBytes("Merkbox.mdb"), stored);
}

// A store that cannot be used ends the program with one message naming the file and the cause,
// before any password window opens and without touching a file.
struct UnusableStore {
    std::string name;
    std::function<void()> make;
    std::string cause;
};

void PrintTo(const UnusableStore& store, std::ostream* out) {
    *out << store.name;
}

class UnusableStoreTest : public WindowsTest,
                          public ::testing::WithParamInterface<UnusableStore> {};

TEST_P(UnusableStoreTest, EndsWithOneGermanMessage) {
    GetParam().make();
    const std::vector<std::string> files = filesIn(".");
    std::vector<std::string> contents;
    for (const auto& file : files) {
        contents.push_back(fileBytes(file));
    }
    EXPECT_THROW(start(), ui::ProgramEnded);
    ASSERT_EQ(host.messages.size(), 1u);
    const FakeHost::Message& message = host.messages[0];
    EXPECT_EQ(message.buttons, ui::Buttons::Ok);
    EXPECT_EQ(message.icon, ui::Icon::Stop);
    EXPECT_NE(message.text.find(GetParam().cause), std::string::npos) << message.text;
    EXPECT_NE(message.text.find("Merkbox.mdb"), std::string::npos) << message.text;
    EXPECT_EQ(host.log.back(), "end");
    EXPECT_FALSE(host.isShown(frage()));
    EXPECT_FALSE(host.isShown(startform()));
    EXPECT_EQ(filesIn("."), files);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(fileBytes(files[i]), contents[i]) << files[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnusableStoreTest,
    ::testing::Values(UnusableStore{"WrongDatabasePassword",
                                    [] {
                                        writeStore("Merkbox.mdb", {}, std::string("pw"),
                                                   store::DatabaseKey("anders"));
                                    },
                                    "kann nicht entschlüsselt werden"},
                      UnusableStore{"NoPasswordRecord",
                                    [] {
                                        writeStore("Merkbox.mdb", {});
                                        executeSql("Merkbox.mdb", "DELETE FROM kennwort");
                                    },
                                    "fehlt der Datensatz für das Passwort"},
                      UnusableStore{"PasswordWithoutValue",
                                    [] { writeStore("Merkbox.mdb", {}, std::nullopt); },
                                    "ist kein Passwort gespeichert"},
                      UnusableStore{"NotAStoreOfThisProgram",
                                    [] {
                                        writeStore("Merkbox.mdb", {});
                                        executeSql("Merkbox.mdb", "DROP TABLE Haupt");
                                    },
                                    "keine Merkbox-Datei"},
                      UnusableStore{"SchemaCraftedToCrashTheEngine",
                                    [] {
                                        writeStore("Merkbox.mdb", {});
                                        editSchema("Merkbox.mdb",
                                                   "UPDATE sqlite_master SET sql = 'CREATE TABLE "
                                                   "kennwort AS SELECT 1 AS passwort' WHERE name "
                                                   "= 'kennwort'");
                                    },
                                    "ist beschädigt"},
                      UnusableStore{"StoreMissingBesideItsCopy",
                                    [] { writeStore("XMerkbox.mdb", {}); }, "XMerkbox.mdb"}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
