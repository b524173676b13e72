#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "session/session.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// The export as a user meets it: the master password asked for, the file made private and never
// written over, every entry in the layout asked for, and nothing written when anything fails.

namespace merkbox::testing {
namespace {

struct ExportOutcome {
    int code = -1;
    std::string out;
    std::string err;
    int asked = 0;
};

// Values that test the quoting: a comma, a line break, quotes, umlauts and an emoji, an empty
// PIN, and blanks at the ends, which are kept.
const std::vector<Entry> kExportedEntries = {
    {"Bank, privat", "DE00 1234", "4711"},
    {"Zeile\r\nzwei", "anna \"die Große\"", ""},
    {"Grüße 🔑", "  vorne", "hinten  "},
};

ExportOutcome exportWith(const std::vector<std::string>& arguments,
                         const std::optional<std::string>& password, int output = STDOUT_FILENO) {
    CommandRun run;
    run.passwords = {password};
    run.output = output;
    const CommandOutcome ran = runCommand(arguments, run);
    for (const std::string& prompt : ran.prompts) {
        EXPECT_EQ(prompt, "Master-Passwort: ");
    }
    return ExportOutcome{ran.code, ran.out, ran.err, static_cast<int>(ran.prompts.size())};
}

const std::string kWarningForAllesCsv =
    "merkbox: Achtung: „alles.csv“ enthält alle Einträge mit ihren Kontonummern, PINs und "
    "Passwörtern im Klartext. Bewahren Sie sie sicher auf und löschen Sie sie, sobald Sie sie "
    "nicht mehr brauchen.\n";

struct LayoutCase {
    const char* name;
    std::vector<std::string> format;
    std::string expected;
};

void PrintTo(const LayoutCase& layout, std::ostream* out) {
    *out << layout.name;
}

class ExportLayoutTest : public TempWorkingDirTest,
                         public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ExportLayoutTest, WritesEveryEntryInTableOrderIntoAPrivateNewFile) {
    writeStore("Merkbox.mdb", kExportedEntries);
    std::vector<std::string> arguments = {"--export", "alles.csv"};
    arguments.insert(arguments.end(), GetParam().format.begin(), GetParam().format.end());
    const ExportOutcome exported = exportWith(arguments, std::string(kMasterPassword));
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.asked, 1);
    EXPECT_EQ(exported.out, "");
    EXPECT_EQ(exported.err,
              withFullPath(kWarningForAllesCsv, "alles.csv") + "merkbox: 3 Einträge ausgegeben.\n");
    EXPECT_EQ(fileBytes("alles.csv"), GetParam().expected);
    struct stat status {};
    ASSERT_EQ(::stat("alles.csv", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ExportLayoutTest,
    ::testing::Values(
        LayoutCase{"KeePassXCByDefault",
                   {},
                   "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created\r\n"
                   ",\"Bank, privat\",DE00 1234,4711,,,,,,\r\n"
                   ",\"Zeile\r\nzwei\",\"anna \"\"die Große\"\"\",,,,,,,\r\n"
                   ",Grüße 🔑,\"  vorne\",\"hinten  \",,,,,,\r\n"},
        LayoutCase{"Bitwarden",
                   {"--format", "bitwarden"},
                   "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
                   "login_password,login_totp\r\n"
                   ",,login,\"Bank, privat\",,,,,DE00 1234,4711,\r\n"
                   ",,login,\"Zeile\r\nzwei\",,,,,\"anna \"\"die Große\"\"\",,\r\n"
                   ",,login,Grüße 🔑,,,,,\"  vorne\",\"hinten  \",\r\n"}),
    CaseName());

class ExportTest : public TempWorkingDirTest {};

TEST_F(ExportTest, ToStandardOutputWithTheDash) {
    writeStore("Merkbox.mdb", {{"Bank.example", "DE00 1234", "4711"}});
    std::FILE* captured = std::tmpfile();
    ASSERT_NE(captured, nullptr);
    const ExportOutcome exported = exportWith({"--export", "-", "--format", "chrome"},
                                              std::string(kMasterPassword), ::fileno(captured));
    EXPECT_EQ(exported.code, 0);
    std::rewind(captured);
    char text[256] = {};
    const std::size_t got = std::fread(text, 1, sizeof text - 1, captured);
    std::fclose(captured);
    EXPECT_EQ(std::string(text, got),
              "name,url,username,password,note\r\n"
              "Bank.example,https://bank.example,DE00 1234,4711,\r\n");
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

struct RefusedExport {
    const char* name;
    std::function<void()> prepare;
    std::optional<std::string> password;
    int asked;
    const char* message;
};

void PrintTo(const RefusedExport& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedExportTest : public TempWorkingDirTest,
                          public ::testing::WithParamInterface<RefusedExport> {};

// A German message, exit 1, no file made, the store as it was, and an existing file untouched.
TEST_P(RefusedExportTest, WritesNothing) {
    GetParam().prepare();
    const auto before = folderContents(".");
    const ExportOutcome refused = exportWith({"--export", "alles.csv"}, GetParam().password);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.asked, GetParam().asked);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              withFullPath(std::string("merkbox: ") + GetParam().message + "\n", "alles.csv"));
    EXPECT_TRUE(folderContents(".") == before) << "the folder changed";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedExportTest,
    ::testing::Values(
        RefusedExport{"WrongPassword", [] { writeStore("Merkbox.mdb", kExportedEntries); },
                      std::string("Falsch1"), 1,
                      "Das Master-Passwort ist falsch. Es wurde nichts ausgegeben."},
        RefusedExport{"NoPasswordGiven", [] { writeStore("Merkbox.mdb", kExportedEntries); },
                      std::nullopt, 1,
                      "Es wurde kein Master-Passwort eingegeben. Es wurde nichts ausgegeben."},
        RefusedExport{"FileExists",
                      [] {
                          writeStore("Merkbox.mdb", kExportedEntries);
                          writeBytes("alles.csv", "meins");
                      },
                      std::string(kMasterPassword), 0,
                      "Die Datei „alles.csv“ gibt es schon; Merkbox überschreibt keine Datei. Es "
                      "wurde nichts ausgegeben."},
        RefusedExport{"LinkUnderTheName",
                      [] {
                          writeStore("Merkbox.mdb", kExportedEntries);
                          std::filesystem::create_symlink("nirgends.csv", "alles.csv");
                      },
                      std::string(kMasterPassword), 0,
                      "Die Datei „alles.csv“ gibt es schon; Merkbox überschreibt keine Datei. Es "
                      "wurde nichts ausgegeben."},
        RefusedExport{"NoStore", [] {}, std::string(kMasterPassword), 0,
                      "Die Datei „Merkbox.mdb“ fehlt. Es wurde nichts ausgegeben."},
        RefusedExport{"NoMasterPasswordYet",
                      [] { writeStore("Merkbox.mdb", {}, std::string("#")); },
                      std::string(kMasterPassword), 0,
                      "In der Datei „Merkbox.mdb“ ist noch kein Master-Passwort gespeichert. Es "
                      "wurde nichts ausgegeben."}),
    CaseName());

// A value that does not open is written empty, as the windows show it, and its entry is named;
// every other entry is exported as it is.
TEST_F(ExportTest, AValueThatDoesNotOpenIsLeftEmptyAndItsEntryNamed) {
    writeStore("Merkbox.mdb", kExportedEntries);
    executeSql("Merkbox.mdb",
               "UPDATE Haupt SET pin = (SELECT pin FROM Haupt WHERE name = 'Bank, privat') "
               "WHERE name LIKE 'Gr%'");
    const ExportOutcome exported =
        exportWith({"--export", "alles.csv"}, std::string(kMasterPassword));
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.err,
              "merkbox: In der Datei „Merkbox.mdb“ lässt sich 1 geheimer Wert nicht öffnen: Er "
              "wurde verändert oder gehört zu einer anderen Datei. Dieses Feld bleibt leer; eine "
              "Sicherungskopie der Datei enthält es vielleicht noch.\n" +
                  withFullPath(kWarningForAllesCsv, "alles.csv") +
                  "merkbox: 3 Einträge ausgegeben.\n"
                  "merkbox: Bei 1 Eintrag lässt sich ein geheimer Wert nicht öffnen; er bleibt "
                  "leer: „Grüße 🔑“.\n");
    const std::string written = fileBytes("alles.csv");
    EXPECT_NE(written.find(",Grüße 🔑,\"  vorne\",,"), std::string::npos)
        << "the broken value is not empty";
    EXPECT_NE(written.find("Bank, privat\",DE00 1234,4711"), std::string::npos);
}

}  // namespace
}  // namespace merkbox::testing
