#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "session/session.h"
#include "store/engine.h"
#include "support/case_name.h"
#include "support/command_run.h"
#include "support/store_fixture.h"
#include "support/temp_working_dir.h"

// Files exactly as the other keepers write them (header, quoting, line ends, byte order mark),
// imported as a person moving to Merkbox would: every login comes in and can be reached under a
// name of its own, what is no login stays out and is named, and importing the file once more
// adds nothing.

namespace merkbox::testing {
namespace {

struct PeerFile {
    const char* name;
    const char* file;
    std::vector<Entry> entries;
    std::string summary;  // after the first line, which says what was added
};

void PrintTo(const PeerFile& peer, std::ostream* out) {
    *out << peer.name;
}

const std::string kPeerRenamedOne =
    "1 Eintrag bekam einen Zusatz in Klammern, weil es den Namen schon gab; so lässt sich jeder "
    "Eintrag in der Liste auswählen.\n";
const std::string kPeerKeptOnly =
    "Merkbox bewahrt nur Name, Kontonummer / Benutzer und PIN / Passwort auf; nicht übernommen: ";

const Entry kMail{"Example Mail", "alice@example.org", "geheim1"};
const Entry kShopBob{"Example Shop", "bob", "geheim2"};
const Entry kShopCarol{"Example Shop (carol)", "carol", "geheim3"};

CommandOutcome importFile(const std::string& file) {
    CommandRun run;
    run.passwords = {kMasterPassword};
    return runCommand({"--import", std::string(MERKBOX_PEER_FILES) + "/" + file}, run);
}

std::string added(std::size_t count, std::size_t alreadyThere) {
    return std::to_string(count) + (count == 1 ? " Eintrag" : " Einträge") + " hinzugefügt, " +
           std::to_string(alreadyThere) +
           (alreadyThere == 1 ? " gleiche Zeile" : " gleiche Zeilen") + " übersprungen.\n";
}

class PeerFileTest : public TempWorkingDirTest, public ::testing::WithParamInterface<PeerFile> {};

TEST_P(PeerFileTest, ComesInReachableAndOnlyOnce) {
    writeStore("Merkbox.mdb", {});
    const CommandOutcome first = importFile(GetParam().file);
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(readEntries("Merkbox.mdb", kMasterPassword), GetParam().entries);
    EXPECT_EQ(first.out, added(GetParam().entries.size(), 0) + GetParam().summary);

    const CommandOutcome again = importFile(GetParam().file);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(readEntries("Merkbox.mdb", kMasterPassword), GetParam().entries);
    EXPECT_EQ(again.out.substr(0, again.out.find('\n') + 1), added(0, GetParam().entries.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerFileTest,
    ::testing::Values(
        PeerFile{"KeePassXC27",
                 "keepassxc-2.7.csv",
                 {kMail, kShopBob, kShopCarol},
                 kPeerRenamedOne + "Nicht eingelesen: 1 Eintrag aus dem Papierkorb.\n" +
                     kPeerKeptOnly +
                     "Adressen aus 3 Zeilen, Notizen aus 1 Zeile, Gruppen aus 2 Zeilen, "
                     "TOTP-Schlüssel aus 1 Zeile.\n"},
        PeerFile{"KeePassXC26",
                 "keepassxc-2.6.csv",
                 {kMail, kShopBob, kShopCarol},
                 kPeerRenamedOne + "Nicht eingelesen: 1 Eintrag aus dem Papierkorb.\n" +
                     kPeerKeptOnly +
                     "Adressen aus 3 Zeilen, Notizen aus 1 Zeile, Gruppen aus 2 Zeilen.\n"},
        PeerFile{"Bitwarden",
                 "bitwarden.csv",
                 {kMail, kShopBob, kShopCarol},
                 kPeerRenamedOne + "Nicht eingelesen: 1 Notiz.\n" + kPeerKeptOnly +
                     "Adressen aus 3 Zeilen, Notizen aus 1 Zeile, Gruppen aus 3 Zeilen, "
                     "TOTP-Schlüssel aus 1 Zeile, weitere Felder aus 1 Zeile.\n"},
        PeerFile{"BitwardenOrganisation",
                 "bitwarden-org.csv",
                 {kMail, kShopBob, kShopCarol},
                 kPeerRenamedOne + "Nicht eingelesen: 1 Notiz.\n" + kPeerKeptOnly +
                     "Adressen aus 3 Zeilen, Notizen aus 1 Zeile, Gruppen aus 3 Zeilen.\n"},
        PeerFile{"Chrome",
                 "chrome.csv",
                 {{"mail.example.org", "alice@example.org", "geheim1"},
                  {"notes.example.org", "alice", "geheim6"},
                  {"shop.example.org", "bob", "geheim2"},
                  {"shop.example.org (carol)", "carol", "geheim3"}},
                 kPeerRenamedOne + kPeerKeptOnly + "Adressen aus 4 Zeilen, Notizen aus 1 Zeile.\n"},
        PeerFile{"ChromeWithoutNote",
                 "chrome-legacy.csv",
                 {{"shop.example.org", "bob", "ge\"heim,2"},
                  {"mail.example.org", "alice@example.org", "geheim1"},
                  {"shop.example.org (carol)", "carol", "geheim3"}},
                 kPeerRenamedOne + kPeerKeptOnly + "Adressen aus 3 Zeilen.\n"},
        PeerFile{"Edge",
                 "edge.csv",
                 {{"mail.example.org", "alice@example.org", "geheim1"},
                  {"shop.example.org", "bob", "geheim2"},
                  {"shop.example.org (carol)", "carol", "geheim3"}},
                 kPeerRenamedOne + kPeerKeptOnly + "Adressen aus 3 Zeilen, Notizen aus 1 Zeile.\n"},
        PeerFile{"Firefox",
                 "firefox.csv",
                 {{"mail.example.org", "alice@example.org", "geheim1"},
                  {"shop.example.org", "bob", "ge\"heim,2"},
                  {"shop.example.org (carol)", "carol", "geheim3"},
                  {"intranet.example.org", "alice", "geheim4"}},
                 kPeerRenamedOne + kPeerKeptOnly + "Adressen aus 4 Zeilen.\n"},
        PeerFile{"OnePassword8",
                 "1password8.csv",
                 {kMail, kShopBob, kShopCarol, {"Old Forum", "alice", "geheim4"}},
                 kPeerRenamedOne + "Nicht eingelesen: 1 Eintrag anderer Art.\n" + kPeerKeptOnly +
                     "Adressen aus 4 Zeilen, Notizen aus 1 Zeile, Gruppen aus 3 Zeilen, "
                     "TOTP-Schlüssel aus 1 Zeile.\n"},
        PeerFile{"LastPass",
                 "lastpass.csv",
                 {kMail, kShopBob, kShopCarol},
                 kPeerRenamedOne + "Nicht eingelesen: 1 Notiz.\n" + kPeerKeptOnly +
                     "Adressen aus 3 Zeilen, Notizen aus 1 Zeile, Gruppen aus 3 Zeilen, "
                     "TOTP-Schlüssel aus 1 Zeile.\n"},
        PeerFile{"ProtonPass",
                 "protonpass.csv",
                 {kMail, kShopBob, kShopCarol},
                 kPeerRenamedOne + "Nicht eingelesen: 1 Notiz, 1 Karte, 1 E-Mail-Alias.\n" +
                     kPeerKeptOnly +
                     "Adressen aus 3 Zeilen, Notizen aus 1 Zeile, Gruppen aus 3 Zeilen, "
                     "TOTP-Schlüssel aus 1 Zeile.\n"},
        PeerFile{"ProtonPassWithAutofillUrls",
                 "protonpass-autofill.csv",
                 {kMail, kShopBob, kShopCarol},
                 kPeerRenamedOne + "Nicht eingelesen: 1 Notiz, 1 Karte, 1 E-Mail-Alias.\n" +
                     kPeerKeptOnly +
                     "Adressen aus 3 Zeilen, Notizen aus 1 Zeile, Gruppen aus 3 Zeilen, "
                     "TOTP-Schlüssel aus 1 Zeile.\n"}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
