#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "session/session.h"
#include "store/backups.h"
#include "store/engine.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// The import as a user meets it: the layouts of other password keepers recognised by their
// header, every row a sealed entry in one write, identical rows skipped, and bad input named by
// its line with the store left byte for byte as it was.

namespace merkbox::testing {
namespace {

using ImportOutcome = CommandOutcome;

// Runs the command with the passwords given in turn to whatever it asks.
ImportOutcome runWith(const std::vector<std::string>& arguments,
                      const std::deque<std::string>& passwords) {
    CommandRun run;
    run.passwords.assign(passwords.begin(), passwords.end());
    return runCommand(arguments, run);
}

// What a user expects back: the entries with their values, every seal opening and the list MAC
// matching, so that the windows unlock without a message.
std::vector<Entry> entriesOpenedWith(const std::string& password) {
    session::Session session(testEngine());
    const store::Database database = session.openExisting();
    EXPECT_TRUE(session.vault().unlock(session.storedPasswordRecord(), password));
    EXPECT_EQ(session.checkSeals().broken, 0);
    EXPECT_EQ(session.checkListMac().result, store::ListMacCheck::Result::Matches);
    return readEntries("Merkbox.mdb", password);
}

const std::vector<Entry> kEntries = {
    {"Bank, privat", "DE00 1234", "4711"},
    {"Zeile\r\nzwei", "anna \"die Große\"", ""},
    {"Grüße 🔑", "  vorne", "hinten  "},
};

class ImportTest : public TempWorkingDirTest {};

// Export, import into a fresh folder, export again: the two files are the same, for each layout
// that takes any name (Chrome's needs a web address, see the export tests).
TEST_F(ImportTest, ARoundTripThroughEachLayoutKeepsEveryValue) {
    writeStore("Merkbox.mdb", kEntries);
    for (const char* format : {"keepassxc", "bitwarden"}) {
        SCOPED_TRACE(format);
        const std::string first = std::string("erste-") + format + ".csv";
        ASSERT_EQ(runWith({"--export", first, "--format", format}, {kMasterPassword}).code, 0);
        const std::filesystem::path fresh = std::string("frisch-") + format;
        std::filesystem::create_directory(fresh);
        std::filesystem::current_path(fresh);
        const ImportOutcome imported =
            runWith({"--import", "../" + first}, {"Neu12345", "Neu12345"});
        EXPECT_EQ(imported.code, 0) << imported.err;
        EXPECT_EQ(imported.out, "3 Einträge hinzugefügt, 0 gleiche Zeilen übersprungen.\n");
        EXPECT_EQ(entriesOpenedWith("Neu12345"), kEntries);
        ASSERT_EQ(runWith({"--export", "../zweite.csv", "--format", format}, {"Neu12345"}).code, 0);
        std::filesystem::current_path("..");
        EXPECT_TRUE(fileBytes(first) == fileBytes("zweite.csv"));
        std::filesystem::remove("zweite.csv");
    }
}

struct LayoutInput {
    const char* name;
    std::string csv;
    std::vector<Entry> entries;
    std::string summary;  // what the import says after the line of what it added
};

void PrintTo(const LayoutInput& input, std::ostream* out) {
    *out << input.name;
}

const std::string kKeptOnly =
    "Merkbox bewahrt nur Name, Kontonummer / Benutzer und PIN / Passwort auf; nicht übernommen: ";

class ImportLayoutTest : public TempWorkingDirTest,
                         public ::testing::WithParamInterface<LayoutInput> {};

TEST_P(ImportLayoutTest, IsRecognisedByItsHeader) {
    writeStore("Merkbox.mdb", {{"Alt", "1", "2"}});
    writeBytes("daten.csv", GetParam().csv);
    const ImportOutcome imported = runWith({"--import", "daten.csv"}, {kMasterPassword});
    EXPECT_EQ(imported.code, 0) << imported.err;
    std::vector<Entry> expected = {{"Alt", "1", "2"}};
    expected.insert(expected.end(), GetParam().entries.begin(), GetParam().entries.end());
    EXPECT_EQ(entriesOpenedWith(kMasterPassword), expected);
    EXPECT_EQ(imported.out, std::to_string(GetParam().entries.size()) +
                                (GetParam().entries.size() == 1 ? " Eintrag" : " Einträge") +
                                " hinzugefügt, 0 gleiche Zeilen übersprungen.\n" +
                                GetParam().summary);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ImportLayoutTest,
    ::testing::Values(
        LayoutInput{"KeePassXCQuotedWithBom",
                    "\xEF\xBB\xBF\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\","
                    "\"TOTP\",\"Icon\",\"Last Modified\",\"Created\"\n"
                    "\"Root\",\"Mail\",\"anna\",\"g3h;eim\",\"https://mail.example\",\"\",\"\","
                    "\"0\",\"2024-01-01T00:00:00Z\",\"2024-01-01T00:00:00Z\"\n",
                    {{"Mail", "anna", "g3h;eim"}},
                    kKeptOnly + "Adressen aus 1 Zeile.\n"},
        LayoutInput{"BitwardenColumnsInAnotherOrderAndCase",
                    "Name,TYPE,login_password,login_username,folder,favorite,notes,fields,"
                    "reprompt,login_uri,login_totp\r\n"
                    "Bank,login,4711,DE00 1234,,,,,0,,\r\n"
                    "Notiz,note,,,,,geheim,,0,,\r\n",
                    {{"Bank", "DE00 1234", "4711"}},
                    "Nicht eingelesen: 1 Notiz.\n"},
        LayoutInput{"ChromeWithoutNote",
                    "name,url,username,password\n"
                    ",https://www.example.org/login,bob,pw1\n"
                    "Forum,https://forum.example,carla,\"mit \"\"Zitat\"\"\"\n",
                    {{"www.example.org", "bob", "pw1"}, {"Forum", "carla", "mit \"Zitat\""}},
                    kKeptOnly + "Adressen aus 2 Zeilen.\n"},
        LayoutInput{"FirefoxWithSemicolons",
                    "url;username;password;httpRealm;formActionOrigin;guid;timeCreated;"
                    "timeLastUsed;timePasswordChanged\n"
                    "https://user@mail.example.org:8443/x;anna;\"p;w\";;;{1};1;2;3\n",
                    {{"mail.example.org", "anna", "p;w"}},
                    kKeptOnly + "Adressen aus 1 Zeile.\n"},
        LayoutInput{"ChromeWithTabsAndALineBreak",
                    "name\turl\tusername\tpassword\tnote\n"
                    "\"Zwei\nZeilen\"\t\t  blank\t\t\n",
                    {{"Zwei\nZeilen", "  blank", ""}},
                    ""}),
    CaseName());

TEST_F(ImportTest, IdenticalRowsAreSkippedAgainstTheStoreAndEachOther) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    writeBytes("daten.csv",
               "name,url,username,password\n"
               "Bank,,DE00 1234,4711\n"
               "Mail,,anna,pw\n"
               "Mail,,anna,pw\n"
               "Mail,,anna,anders\n");
    const ImportOutcome imported = runWith({"--import", "daten.csv"}, {kMasterPassword});
    EXPECT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(
        imported.out,
        "2 Einträge hinzugefügt, 2 gleiche Zeilen übersprungen.\n"
        "1 Eintrag bekam einen Zusatz in Klammern, weil es den Namen schon gab; so lässt sich "
        "jeder Eintrag in der Liste auswählen.\n");
    EXPECT_EQ(entriesOpenedWith(kMasterPassword),
              (std::vector<Entry>{{"Bank", "DE00 1234", "4711"},
                                  {"Mail", "anna", "pw"},
                                  {"Mail (anna)", "anna", "anders"}}));
    // The store as it was before is kept as a generation.
    const auto generations = store::listGenerations("Merkbox.mdb");
    ASSERT_EQ(generations.size(), 1u);
    EXPECT_EQ(readEntries("Merkbox-Sicherungen/" + generations[0].file),
              (std::vector<Entry>{{"Bank", "DE00 1234", "4711"}}));
}

struct BadInput {
    const char* name;
    std::string csv;  // the file's content; empty: no file at all
    std::string message;
    std::string help = {};  // lines after the message
};

const std::string kExportAgain =
    " Bitte exportieren Sie die Datei erneut und wählen Sie dabei UTF-8 als Kodierung (in "
    "Tabellenprogrammen: „CSV UTF-8“).";

void PrintTo(const BadInput& input, std::ostream* out) {
    *out << input.name;
}

class BadImportTest : public TempWorkingDirTest, public ::testing::WithParamInterface<BadInput> {};

// A German message naming the line, exit 1, and the store byte for byte as it was.
TEST_P(BadImportTest, ChangesNothing) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    if (!GetParam().csv.empty()) {
        writeBytes("daten.csv", GetParam().csv);
    }
    const auto before = folderContents(".");
    const ImportOutcome refused = runWith({"--import", "daten.csv"}, {kMasterPassword});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, withFullPath("merkbox: " + GetParam().message +
                                            " Es wurde nichts eingelesen.\n" + GetParam().help,
                                        "daten.csv"));
    EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadImportTest,
    ::testing::Values(
        BadInput{"NoFile", "", "Die Datei „daten.csv“ gibt es nicht."},
        BadInput{
            "UnknownHeader", "Titel,Benutzer,Kennwort\nBank,a,b\n",
            "„daten.csv“, Zeile 1: Die Kopfzeile passt zu keinem bekannten Aufbau.",
            "Merkbox liest die CSV-Dateien dieser Programme, auch seine eigenen:\n"
            "  KeePassXC: Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,"
            "Created\n"
            "  KeePassXC bis 2.6.2: Group,Title,Username,Password,URL,Notes\n"
            "  Bitwarden: folder,favorite,type,name,notes,fields,reprompt,login_uri,"
            "login_username,login_password,login_totp\n"
            "  Bitwarden (Organisation): collections,type,name,notes,fields,reprompt,login_uri,"
            "login_username,login_password,login_totp\n"
            "  Chrome, Edge: name,url,username,password,note\n"
            "  Firefox: url,username,password,httpRealm,formActionOrigin,guid,timeCreated,"
            "timeLastUsed,timePasswordChanged\n"
            "  1Password 8: Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes\n"
            "  LastPass: url,username,password,[totp,]extra,name,grouping,fav\n"
            "  Proton Pass: type,name,url,[autofillUrls,]email,username,password,note,totp,"
            "createTime,modifyTime,vault\n"},
        BadInput{"AColumnTwice", "name,url,username,password,url\nBank,,a,b,c\n",
                 "„daten.csv“, Zeile 1: Die Spalte „url“ steht zweimal in der Kopfzeile."},
        BadInput{"TooFewFields", "name,url,username,password\nBank,,a,b\nMail,,c\n",
                 "„daten.csv“, Zeile 3: Die Zeile hat 3 Felder, die Kopfzeile 4."},
        BadInput{"TooManyFields", "name,url,username,password\nBank,,a,b,c\n",
                 "„daten.csv“, Zeile 2: Die Zeile hat 5 Felder, die Kopfzeile 4."},
        BadInput{"UnterminatedQuote", "name,url,username,password\nBank,,a,b\n\"Mail,,c,d\n",
                 "„daten.csv“, Zeile 3: Ein Feld in Anführungszeichen wird nicht geschlossen."},
        BadInput{"TextAfterAQuote", "name,url,username,password\n\"Bank\"x,,a,b\n",
                 "„daten.csv“, Zeile 2: Nach dem schließenden Anführungszeichen folgt kein "
                 "Trennzeichen."},
        BadInput{"InvalidUtf8", "name,url,username,password\nBank,,a,b\nM\xE4il,,c,d\n",
                 "„daten.csv“, Zeile 3: Die Zeile ist kein gültiges UTF-8." + kExportAgain},
        BadInput{"Utf16WithByteOrderMark", std::string("\xFF\xFEn\0a\0m\0e\0,\0u\0r\0l\0\n\0", 20),
                 "„daten.csv“, Zeile 1: Die Datei ist in UTF-16 gespeichert, Merkbox liest "
                 "CSV-Dateien in UTF-8." +
                     kExportAgain},
        BadInput{"Utf16WithoutByteOrderMark", std::string("n\0a\0m\0e\0\n\0", 10),
                 "„daten.csv“, Zeile 1: Die Datei ist in UTF-16 gespeichert, Merkbox liest "
                 "CSV-Dateien in UTF-8." +
                     kExportAgain}),
    CaseName());

TEST_F(ImportTest, AFileThatCannotBeReadIsNamedWithTheCause) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    std::filesystem::create_directory("daten.csv");
    const auto before = folderContents(".");
    const ImportOutcome refused = runWith({"--import", "daten.csv"}, {kMasterPassword});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, withFullPath("merkbox: Die Datei „daten.csv“ kann nicht gelesen "
                                        "werden: Unter diesem Namen liegt ein Ordner. Es wurde "
                                        "nichts eingelesen.\n",
                                        "daten.csv"));
    EXPECT_TRUE(folderContents(".") == before);
}

TEST_F(ImportTest, AWrongPasswordOrAnotherMerkboxChangesNothing) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    writeBytes("daten.csv", "name,url,username,password\nMail,,anna,pw\n");
    const auto before = folderContents(".");
    const ImportOutcome wrong = runWith({"--import", "daten.csv"}, {"Falsch1"});
    EXPECT_EQ(wrong.code, 1);
    EXPECT_EQ(wrong.err, "merkbox: Das Master-Passwort ist falsch. Es wurde nichts eingelesen.\n");
    EXPECT_TRUE(folderContents(".") == before);
    {
        store::Engine other{testKey()};
        const store::Database open = other.OpenDatabase("Merkbox.mdb");
        const ImportOutcome refused = runWith({"--import", "daten.csv"}, {kMasterPassword});
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.err,
                  "merkbox: Die Datei „Merkbox.mdb“ ist in einem anderen Merkbox-Programm "
                  "geöffnet. Bitte beenden Sie es zuerst. Es wurde nichts eingelesen.\n");
    }
    EXPECT_TRUE(folderContents(".") == before);
}

// In a folder without a store, the new master password follows the first start's rules.
TEST_F(ImportTest, ANewStoreNeedsTheNewPasswordTwiceAlike) {
    writeBytes("daten.csv", "name,url,username,password\nMail,,anna,pw\n");
    const ImportOutcome different = runWith({"--import", "daten.csv"}, {"Neu12345", "Neu54321"});
    EXPECT_EQ(different.code, 1);
    EXPECT_EQ(different.err,
              "merkbox: Ihre beiden Eingaben sind nicht identisch! Es wurde nichts eingelesen.\n");
    const ImportOutcome sentinel = runWith({"--import", "daten.csv"}, {"#", "#"});
    EXPECT_EQ(sentinel.err,
              "merkbox: Das einzelne Zeichen # (Raute) darf nicht als Passwort verwendet werden! "
              "Es wurde nichts eingelesen.\n");
    const ImportOutcome none = runWith({"--import", "daten.csv"}, {});
    EXPECT_EQ(none.err,
              "merkbox: Sie haben kein Passwort eingegeben! Es wurde nichts eingelesen.\n");
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"daten.csv"});
    const ImportOutcome made = runWith({"--import", "daten.csv"}, {"Neu12345", "Neu12345"});
    EXPECT_EQ(made.code, 0) << made.err;
    EXPECT_EQ(entriesOpenedWith("Neu12345"), (std::vector<Entry>{{"Mail", "anna", "pw"}}));
}

}  // namespace
}  // namespace merkbox::testing
