#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "exchange/csv_reader.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// An export is only worth something if the other keeper takes it. Each file is checked by the
// rules its importer applies (the columns it looks for, what a row must hold), and read back by
// Merkbox's own import into a fresh store.

namespace merkbox::testing {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Names that are web addresses or hosts, names that are neither, an entry without a password,
// and values that need quoting.
const std::vector<Entry> kPeerEntries = {
    {"www.sparkasse.de", "DE00 1234", "4711"},
    {"Sparkasse", "DE00 9999", "0815"},
    {"https://Intranet.Example:8443/login", "bob", "p\"w,1"},
    {"gmx.de", "anna@gmx.de", ""},
    {"Grüße 🔑", "  vorne", "hinten  "},
    {"bücher.de", "carla", "Zeile\r\nzwei"},
};

Rows rowsOf(const std::string& file) {
    const std::string bytes = fileBytes(file);
    const secret::SecretString text(bytes.data(), bytes.size());
    Rows rows;
    for (const auto& row : exchange::readCsv(text)) {
        rows.emplace_back(row.fields.begin(), row.fields.end());
    }
    return rows;
}

std::size_t columnOf(const Rows& rows, const std::string& name) {
    const auto& header = rows.front();
    for (std::size_t column = 0; column < header.size(); ++column) {
        std::string lower = header[column];
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == name) {
            return column;
        }
    }
    ADD_FAILURE() << "no column " << name;
    return 0;
}

// Chrome's password import: url, username and password columns; each row an http(s) address
// with a host, a password, no value over 1000 characters; at most 3000 rows and 150 KB.
void checkChromeRules(const std::string& file, const Rows& rows) {
    EXPECT_LE(fileBytes(file).size(), 150U * 1024U);
    EXPECT_LE(rows.size(), 3001U);
    const std::size_t url = columnOf(rows, "url");
    const std::size_t password = columnOf(rows, "password");
    const std::size_t username = columnOf(rows, "username");
    for (std::size_t index = 1; index < rows.size(); ++index) {
        const auto& row = rows[index];
        SCOPED_TRACE(row[url]);
        const bool web = row[url].starts_with("https://") || row[url].starts_with("http://");
        EXPECT_TRUE(web);
        EXPECT_LT(row[url].find("://") + 3, row[url].size()) << "no host";
        EXPECT_FALSE(row[password].empty());
        EXPECT_LE(row[password].size(), 1000U);
        EXPECT_LE(row[username].size(), 1000U);
    }
}

// Bitwarden's CSV import takes a row as the item type its type column names; a login needs its
// login columns.
void checkBitwardenRules(const Rows& rows) {
    const std::size_t type = columnOf(rows, "type");
    const std::size_t name = columnOf(rows, "name");
    columnOf(rows, "login_username");
    columnOf(rows, "login_password");
    for (std::size_t index = 1; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index][type], "login");
        EXPECT_FALSE(rows[index][name].empty());
    }
}

// KeePassXC's import maps columns by its own export's header names.
void checkKeePassXCRules(const Rows& rows) {
    EXPECT_EQ(rows.front(),
              (std::vector<std::string>{"Group", "Title", "Username", "Password", "URL", "Notes",
                                        "TOTP", "Icon", "Last Modified", "Created"}));
}

struct PeerExport {
    const char* name;
    const char* format;
    std::vector<Entry> taken;  // what the peer gets, in table order
    std::string leftOut;       // what the export says it left out
};

void PrintTo(const PeerExport& peer, std::ostream* out) {
    *out << peer.name;
}

class ExportForPeersTest : public TempWorkingDirTest,
                           public ::testing::WithParamInterface<PeerExport> {};

TEST_P(ExportForPeersTest, TheFileKeepsThePeersRulesAndReadsBack) {
    writeStore("Merkbox.mdb", kPeerEntries);
    CommandRun run;
    run.passwords = {kMasterPassword};
    const CommandOutcome exported =
        runCommand({"--export", "peer.csv", "--format", GetParam().format}, run);
    ASSERT_EQ(exported.code, 0) << exported.err;
    const std::string counted = std::to_string(GetParam().taken.size()) + " Einträge ausgegeben.\n";
    EXPECT_EQ(exported.err.substr(exported.err.find("\nmerkbox: ") + 10),
              counted + GetParam().leftOut);

    const Rows rows = rowsOf("peer.csv");
    ASSERT_EQ(rows.size(), GetParam().taken.size() + 1);
    const std::string format = GetParam().format;
    if (format == "chrome") {
        checkChromeRules("peer.csv", rows);
    } else if (format == "bitwarden") {
        checkBitwardenRules(rows);
    } else {
        checkKeePassXCRules(rows);
    }

    std::filesystem::create_directory("frisch");
    std::filesystem::current_path("frisch");
    CommandRun fresh;
    fresh.passwords = {"Neu12345", "Neu12345"};
    const CommandOutcome imported = runCommand({"--import", "../peer.csv"}, fresh);
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(readEntries("Merkbox.mdb", "Neu12345"), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ExportForPeersTest,
    ::testing::Values(PeerExport{"KeePassXC", "keepassxc", kPeerEntries, ""},
                      PeerExport{"Bitwarden", "bitwarden", kPeerEntries, ""},
                      PeerExport{"Chrome",
                                 "chrome",
                                 {kPeerEntries[0], kPeerEntries[2], kPeerEntries[5]},
                                 "merkbox: 2 Einträge wurden ausgelassen, weil Chrome nur Zeilen "
                                 "mit einer Internetadresse annimmt und der Name weder eine "
                                 "Internetadresse noch ein Rechnername wie „beispiel.de“ ist: "
                                 "„Sparkasse“, „Grüße 🔑“.\n"
                                 "merkbox: 1 Eintrag wurde ausgelassen, weil Chrome keine Zeile "
                                 "ohne Passwort annimmt: „gmx.de“.\n"}),
    CaseName());

// The address Chrome gets is the site the name stands for.
TEST_F(ExportForPeersTest, ChromeGetsTheSiteOfEachName) {
    writeStore("Merkbox.mdb", kPeerEntries);
    CommandRun run;
    run.passwords = {kMasterPassword};
    ASSERT_EQ(runCommand({"--export", "peer.csv", "--format", "chrome"}, run).code, 0);
    const Rows rows = rowsOf("peer.csv");
    std::vector<std::string> urls;
    for (std::size_t index = 1; index < rows.size(); ++index) {
        urls.push_back(rows[index][1]);
    }
    EXPECT_EQ(urls,
              (std::vector<std::string>{"https://www.sparkasse.de", "https://intranet.example:8443",
                                        "https://bücher.de"}));
}

}  // namespace
}  // namespace merkbox::testing
