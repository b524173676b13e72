#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "exchange/csv_reader.h"
#include "exchange/import_table.h"
#include "support/case_name.h"

// What the import makes of another keeper's file before anything reaches the store: which rows
// are logins, the name a row without one is given, what Merkbox cannot keep of a row, and which
// headers it refuses.

namespace merkbox::testing {
namespace {

using exchange::ImportTable;
using exchange::LeftBehind;
using exchange::SkippedKind;

ImportTable importOf(std::string_view csv) {
    return exchange::readImport(secret::SecretString(csv));
}

std::string viewed(const secret::SecretString& text) {
    return {text.data(), text.size()};
}

std::array<std::size_t, exchange::kSkippedKinds> skippedOnly(SkippedKind kind) {
    std::array<std::size_t, exchange::kSkippedKinds> skipped{};
    skipped[static_cast<std::size_t>(kind)] = 1;
    return skipped;
}

const std::string kKeePassXCHeader =
    "Group,Title,Username,Password,URL,Notes,TOTP,Icon,Last Modified,Created\n";
const std::string kBitwardenHeader =
    "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
    "login_totp\n";
const std::string kChromeHeader = "name,url,username,password\n";
const std::string kProtonHeader =
    "type,name,url,email,username,password,note,totp,createTime,modifyTime,vault\n";
const std::string kOnePasswordHeader =
    "Title,Url,Username,Password,OTPAuth,Favorite,Archived,Tags,Notes\n";
const std::string kLastPassHeader = "url,username,password,totp,extra,name,grouping,fav\n";

// The host an entry without a name is named after.

struct HostCase {
    std::string name;
    std::string address;
    std::string host;
};

void PrintTo(const HostCase& host, std::ostream* out) {
    *out << host.name;
}

class HostOfTest : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostOfTest, IsTheHostAlone) {
    EXPECT_EQ(exchange::hostOf(GetParam().address), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, HostOfTest,
    ::testing::Values(
        HostCase{"Empty", "", ""}, HostCase{"BareHost", "gmx.de", "gmx.de"},
        HostCase{"BareHostWithPath", "www.bank.de/login", "www.bank.de"},
        HostCase{"BareHostWithPort", "mail.example.org:993", "mail.example.org"},
        HostCase{"UserPortAndPath", "https://anna@mail.example.org:8443/x", "mail.example.org"},
        HostCase{"UserAndPassword", "https://anna:pw@x.example/", "x.example"},
        HostCase{"AtSignInTheQuery", "https://x.example/?mail=anna@y.example", "x.example"},
        HostCase{"AtSignInTheFragment", "https://x.example#anna@y.example", "x.example"},
        HostCase{"Ipv6", "https://[2001:db8::1]/x", "[2001:db8::1]"},
        HostCase{"Ipv6WithPort", "http://[::1]:8080/x", "[::1]"},
        // Some keepers put several addresses into one field: the first one counts.
        HostCase{"AddressesSeparatedByBlanks", "https://a.example https://b.example", "a.example"},
        HostCase{"AddressesSeparatedByCommas", "https://a.example,https://b.example", "a.example"},
        HostCase{"AddressesOnLines", "https://a.example\nhttps://b.example", "a.example"}),
    CaseName());

// KeePassXC's Recycle Bin lies right below the root group; entries there are deleted ones.

struct BinCase {
    std::string name;
    std::string group;
    bool deleted;
};

void PrintTo(const BinCase& bin, std::ostream* out) {
    *out << bin.name;
}

class RecycleBinTest : public ::testing::TestWithParam<BinCase> {};

TEST_P(RecycleBinTest, HoldsTheDeletedEntries) {
    const ImportTable table = importOf(kKeePassXCHeader + "\"" + GetParam().group +
                                       "\",Mail,anna,pw,,,,0,2024-01-01,2024-01-01\n");
    EXPECT_EQ(table.layout, "KeePassXC");
    EXPECT_EQ(table.rows.size(), GetParam().deleted ? 0U : 1U);
    EXPECT_EQ(table.skippedOf(SkippedKind::RecycleBin), GetParam().deleted ? 1U : 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, RecycleBinTest,
    ::testing::Values(BinCase{"English", "Root/Recycle Bin", true},
                      BinCase{"German", "Passwörter/Papierkorb", true},
                      BinCase{"GroupInsideTheBin", "Root/Recycle Bin/Alt", true},
                      BinCase{"DeeperGroupOfThatName", "Root/Sub/Recycle Bin", false},
                      BinCase{"LongerName", "Root/Recycle Bin Archive", false},
                      BinCase{"RootOfThatName", "Recycle Bin", false},
                      BinCase{"RootAlone", "Root", false},
                      BinCase{"OtherGroup", "Root/Banken", false}),
    CaseName());

// Which rows are logins, by the rule of the layout; every other row is counted by its kind.

struct KindCase {
    std::string name;
    std::string csv;
    std::optional<SkippedKind> skipped;  // nothing for a login
};

void PrintTo(const KindCase& kind, std::ostream* out) {
    *out << kind.name;
}

class RowKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(RowKindTest, OnlyLoginsAreRead) {
    const ImportTable table = importOf(GetParam().csv);
    if (GetParam().skipped) {
        EXPECT_TRUE(table.rows.empty());
        EXPECT_EQ(table.skipped, skippedOnly(*GetParam().skipped));
    } else {
        EXPECT_EQ(table.rows.size(), 1U);
        EXPECT_EQ(table.skipped, (std::array<std::size_t, exchange::kSkippedKinds>{}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bitwarden, RowKindTest,
    ::testing::Values(
        KindCase{"Login", kBitwardenHeader + ",,login,Bank,,,0,,anna,pw,\n", std::nullopt},
        KindCase{"LoginInUpperCase", kBitwardenHeader + ",,LOGIN,Bank,,,0,,anna,pw,\n",
                 std::nullopt},
        KindCase{"Note", kBitwardenHeader + ",,note,Notiz,Text,,0,,,,\n", SkippedKind::Note},
        KindCase{"Card", kBitwardenHeader + ",,card,Visa,,,0,,,,\n", SkippedKind::Card},
        KindCase{"Identity", kBitwardenHeader + ",,identity,Ich,,,0,,,,\n", SkippedKind::Identity},
        KindCase{"SshKey", kBitwardenHeader + ",,sshKey,Server,,,0,,,,\n", SkippedKind::OtherKind},
        KindCase{"OrganisationNote",
                 "collections,type,name,notes,fields,reprompt,login_uri,login_username,"
                 "login_password,login_totp\n"
                 "Team,note,Notiz,Text,,0,,,,\n",
                 SkippedKind::Note}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    ProtonPass, RowKindTest,
    ::testing::Values(
        KindCase{"Login", kProtonHeader + "login,Bank,,,anna,pw,,,1,2,Privat\n", std::nullopt},
        KindCase{"Note", kProtonHeader + "note,Notiz,,,,,Text,,1,2,Privat\n", SkippedKind::Note},
        KindCase{"CreditCard", kProtonHeader + "creditCard,Visa,,,,,,,1,2,Privat\n",
                 SkippedKind::Card},
        KindCase{"Identity", kProtonHeader + "identity,Ich,,,,,,,1,2,Privat\n",
                 SkippedKind::Identity},
        KindCase{"Alias", kProtonHeader + "alias,Shop,,shop@alias.example,,,,,1,2,Privat\n",
                 SkippedKind::Alias}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    OtherLayouts, RowKindTest,
    ::testing::Values(
        // LastPass gives its secure notes the address http://sn.
        KindCase{"LastPassSecureNote", kLastPassHeader + "http://sn,,,,Text,Notiz,,0\n",
                 SkippedKind::Note},
        KindCase{"LastPassSecureNoteBeforeTotp",
                 "url,username,password,extra,name,grouping,fav\nhttp://sn,,,Text,Notiz,,0\n",
                 SkippedKind::Note},
        KindCase{"OnePasswordEmptyRow", kOnePasswordHeader + ",,,,,false,false,,\n",
                 SkippedKind::Empty},
        KindCase{"LastPassHostStartingWithSn",
                 kLastPassHeader + "http://sn.example,anna,pw,,,Shop,,0\n", std::nullopt},
        // 1Password's notes, cards and networks are rows without address, user name and
        // password.
        KindCase{"OnePasswordCard", kOnePasswordHeader + "Visa,,,,,false,false,,Karte\n",
                 SkippedKind::OtherKind},
        KindCase{"OnePasswordAddressOnly",
                 kOnePasswordHeader + "Forum,https://forum.example,,,,false,false,,\n",
                 std::nullopt},
        KindCase{"OnePasswordPasswordOnly", kOnePasswordHeader + "WLAN,,,pw,,false,false,,\n",
                 std::nullopt},
        KindCase{"ChromeWithoutAnyValue", kChromeHeader + ",,,\n", SkippedKind::Empty},
        KindCase{"BitwardenLoginWithoutAnyValue", kBitwardenHeader + ",,login,,,,0,,,,\n",
                 SkippedKind::Empty},
        KindCase{"ChromeWithANameOnly", kChromeHeader + "Notiz,,,\n", std::nullopt}),
    CaseName());

// The name of a row without one, and the account a row gives.

struct NamingCase {
    std::string name;
    std::string csv;
    std::string entryName;
    std::string account;
    bool named;
};

void PrintTo(const NamingCase& naming, std::ostream* out) {
    *out << naming.name;
}

class RowNameTest : public ::testing::TestWithParam<NamingCase> {};

TEST_P(RowNameTest, IsTheFilesOrMadeFromTheRow) {
    const ImportTable table = importOf(GetParam().csv);
    ASSERT_EQ(table.rows.size(), 1U);
    const exchange::ImportedRow& row = table.rows.front();
    EXPECT_EQ(viewed(row.entry.name), GetParam().entryName);
    EXPECT_EQ(viewed(row.entry.account), GetParam().account);
    EXPECT_EQ(viewed(row.entry.pin), "pw");
    EXPECT_EQ(row.named, GetParam().named);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowNameTest,
    ::testing::Values(
        NamingCase{"Named", kChromeHeader + "Forum,https://forum.example,carla,pw\n", "Forum",
                   "carla", true},
        NamingCase{"AfterTheHost", kChromeHeader + ",https://bob@www.example.org:8443/x,bob,pw\n",
                   "www.example.org", "bob", false},
        NamingCase{"AfterTheUserName", kChromeHeader + ",,bob,pw\n", "bob", "bob", false},
        NamingCase{"WithoutAnything", kChromeHeader + ",,,pw\n", "Ohne Namen", "", false},
        NamingCase{"FirefoxHasNoNames",
                   "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,"
                   "timeLastUsed,timePasswordChanged\n"
                   "https://mail.example.org/login,anna,pw,,,{1},1,2,3\n",
                   "mail.example.org", "anna", false},
        // Proton Pass's e-mail stands in for an empty user name.
        NamingCase{"ProtonEmailAsAccount",
                   kProtonHeader + "login,,,anna@example.org,,pw,,,1,2,Privat\n",
                   "anna@example.org", "anna@example.org", false},
        NamingCase{"ProtonUserNameBeforeEmail",
                   kProtonHeader + "login,Mail,,anna@example.org,anna,pw,,,1,2,Privat\n", "Mail",
                   "anna", true}),
    CaseName());

// What a row holds beyond name, account and PIN.

struct LeftBehindCase {
    std::string name;
    std::string csv;
    unsigned left;  // LeftBehind bits
};

void PrintTo(const LeftBehindCase& left, std::ostream* out) {
    *out << left.name;
}

constexpr unsigned operator|(LeftBehind one, LeftBehind other) {
    return static_cast<unsigned>(one) | static_cast<unsigned>(other);
}
constexpr unsigned operator|(unsigned bits, LeftBehind other) {
    return bits | static_cast<unsigned>(other);
}
constexpr unsigned bitOfKind(LeftBehind kind) {
    return static_cast<unsigned>(kind);
}

class LeftBehindTest : public ::testing::TestWithParam<LeftBehindCase> {};

TEST_P(LeftBehindTest, IsToldByKind) {
    const ImportTable table = importOf(GetParam().csv);
    ASSERT_EQ(table.rows.size(), 1U);
    EXPECT_EQ(table.rows.front().leftBehind, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LeftBehindTest,
    ::testing::Values(
        // The times and the icon are the keeper's bookkeeping, nothing of the user's.
        LeftBehindCase{"KeePassXCRootGroupAlone",
                       kKeePassXCHeader + "Root,Mail,anna,pw,,,,0,2024-01-01,2024-01-01\n", 0U},
        LeftBehindCase{"KeePassXCGroupBelowTheRoot",
                       kKeePassXCHeader + "Root/Banken,Mail,anna,pw,,,,0,2024-01-01,2024-01-01\n",
                       bitOfKind(LeftBehind::Group)},
        LeftBehindCase{
            "KeePassXCEverything",
            kKeePassXCHeader +
                "Root/Banken,Mail,anna,pw,https://x.example,Notiz,otpauth://totp/x,0,"
                "2024-01-01,2024-01-01\n",
            LeftBehind::Address | LeftBehind::Notes | LeftBehind::Group | LeftBehind::Totp},
        LeftBehindCase{"BitwardenFolderAndFields",
                       kBitwardenHeader + "Privat,1,login,Bank,,PIN: 1234,0,,anna,pw,\n",
                       LeftBehind::Group | LeftBehind::OtherField},
        LeftBehindCase{"BitwardenNothingButTheLogin",
                       kBitwardenHeader + ",1,login,Bank,,,1,,a,pw,\n", 0U},
        LeftBehindCase{"ProtonEmailBesideAnotherUserName",
                       kProtonHeader + "login,Mail,,anna@example.org,anna,pw,,,1,2,Privat\n",
                       LeftBehind::OtherField | LeftBehind::Group},
        LeftBehindCase{"ProtonEmailEqualToTheUserName",
                       kProtonHeader + "login,Mail,,anna@example.org,anna@example.org,pw,,,1,2,\n",
                       0U},
        LeftBehindCase{"ProtonEmailAlone",
                       kProtonHeader + "login,Mail,,anna@example.org,,pw,,,1,2,\n", 0U},
        LeftBehindCase{"ProtonAddressesToFillIn",
                       "type,name,url,autofillUrls,email,username,password,note,totp,createTime,"
                       "modifyTime,vault\n"
                       "login,Mail,,https://x.example,,anna,pw,,,1,2,\n",
                       bitOfKind(LeftBehind::Address)},
        LeftBehindCase{"OnePasswordTags",
                       kOnePasswordHeader + "Mail,,anna,pw,,true,false,Arbeit,\n",
                       bitOfKind(LeftBehind::Group)},
        LeftBehindCase{"LastPassGroupingAndExtra",
                       kLastPassHeader + "https://x.example,anna,pw,,Notiz,Mail,Banken,1\n",
                       LeftBehind::Address | LeftBehind::Notes | LeftBehind::Group},
        LeftBehindCase{"ColumnOfNoLayout",
                       "name,url,username,password,Kundennummer\nMail,,a,pw,7\n",
                       bitOfKind(LeftBehind::OtherField)},
        LeftBehindCase{"EmptyColumnOfNoLayout",
                       "name,url,username,password,Kundennummer\nMail,,a,pw,\n", 0U}),
    CaseName());

// The layout by the header, whatever the case and order of its columns.

struct HeaderCase {
    std::string name;
    std::string csv;  // a header and one row of the login Mail, anna, pw
    std::string layout;
};

void PrintTo(const HeaderCase& header, std::ostream* out) {
    *out << header.name;
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, NamesTheLayoutAndItsColumns) {
    const ImportTable table = importOf(GetParam().csv);
    EXPECT_EQ(table.layout, GetParam().layout);
    ASSERT_EQ(table.rows.size(), 1U);
    EXPECT_EQ(viewed(table.rows.front().entry.name), "Mail");
    EXPECT_EQ(viewed(table.rows.front().entry.account), "anna");
    EXPECT_EQ(viewed(table.rows.front().entry.pin), "pw");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, HeaderTest,
    ::testing::Values(
        HeaderCase{"ChromeInAnotherOrderAndCaseWithAColumnMore",
                   " PASSWORD ;Extra;URL;Name;UserName\npw;x;;Mail;anna\n", "Chrome, Edge"},
        HeaderCase{"ChromeWithASeparatorAtTheEnd", "name,url,username,password,\nMail,,anna,pw,\n",
                   "Chrome, Edge"},
        // The layout whose columns the header holds most completely.
        HeaderCase{"KeePassXC", kKeePassXCHeader + "Root,Mail,anna,pw,,,,0,1,2\n", "KeePassXC"},
        HeaderCase{"KeePassXCBefore2_6_3",
                   "Group,Title,Username,Password,URL,Notes\nRoot,Mail,anna,pw,,\n",
                   "KeePassXC bis 2.6.2"},
        HeaderCase{"LastPassHoldsChromesColumns",
                   kLastPassHeader + "https://x.example,anna,pw,,,Mail,,0\n", "LastPass"},
        HeaderCase{
            "LastPassBeforeTotp",
            "url,username,password,extra,name,grouping,fav\nhttps://x.example,anna,pw,,Mail,,0\n",
            "LastPass"},
        HeaderCase{"ProtonPassHoldsChromesColumns", kProtonHeader + "login,Mail,,,anna,pw,,,1,2,\n",
                   "Proton Pass"},
        HeaderCase{"BitwardenWithoutReprompt",
                   "folder,favorite,type,name,notes,fields,login_uri,login_username,"
                   "login_password,login_totp\n"
                   ",,login,Mail,,,,anna,pw,\n",
                   "Bitwarden"},
        HeaderCase{"BitwardenOrganisation",
                   "collections,type,name,notes,fields,reprompt,login_uri,login_username,"
                   "login_password,login_totp\n"
                   ",login,Mail,,,0,,anna,pw,\n",
                   "Bitwarden (Organisation)"},
        HeaderCase{"OnePassword", kOnePasswordHeader + "Mail,,anna,pw,,false,false,,\n",
                   "1Password 8"}),
    CaseName());

struct HeaderErrorCase {
    std::string name;
    std::string csv;
    std::string says;  // a part of the message
};

void PrintTo(const HeaderErrorCase& error, std::ostream* out) {
    *out << error.name;
}

class HeaderErrorTest : public ::testing::TestWithParam<HeaderErrorCase> {};

TEST_P(HeaderErrorTest, IsAFaultOfLineOne) {
    try {
        importOf(GetParam().csv);
        ADD_FAILURE() << "the header was taken";
    } catch (const exchange::CsvError& error) {
        EXPECT_EQ(error.line(), 1);
        // The known layouts follow the message as lines of help.
        const std::string told = std::string(error.what()) + "\n" + error.help();
        EXPECT_NE(told.find(GetParam().says), std::string::npos) << told;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderErrorTest,
    ::testing::Values(
        HeaderErrorCase{"EmptyFile", "", "leer"},
        HeaderErrorCase{"ColumnTwiceInAnotherCase", "name, URL ,username,password,url\nM,,a,b,c\n",
                        "Die Spalte „url“ steht zweimal"},
        HeaderErrorCase{"ColumnOfNoLayoutTwice", "name,url,username,password,x,X\nM,,a,b,c,d\n",
                        "Die Spalte „x“ steht zweimal"},
        HeaderErrorCase{"UnknownHeader", "Titel,Benutzer,Kennwort\nBank,a,b\n",
                        "\n  KeePassXC: Group,Title,Username,Password,URL,Notes,TOTP,Icon,"},
        // A file that is no export at all is told by its header, not by a later row.
        HeaderErrorCase{"UnknownHeaderBeforeARowOfAnotherWidth", "Titel,Benutzer\nBank,a,b\n",
                        "passt zu keinem bekannten Aufbau"},
        HeaderErrorCase{"ALayoutsColumnMissing", "name,url,username\nBank,,a\n",
                        "passt zu keinem bekannten Aufbau"}),
    CaseName());

TEST(ImportTableTest, AHeaderWithoutRowsIsAnEmptyTable) {
    const ImportTable table = importOf(kChromeHeader);
    EXPECT_EQ(table.layout, "Chrome, Edge");
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.skipped, (std::array<std::size_t, exchange::kSkippedKinds>{}));
}

TEST(ImportTableTest, RowsKeepTheLinesTheyStartOn) {
    const ImportTable table =
        importOf(kChromeHeader + "\"Zwei\nZeilen\",,a,pw\n\n,,,\nMail,,anna,pw\n");
    ASSERT_EQ(table.rows.size(), 2U);
    EXPECT_EQ(table.rows[0].line, 2);
    EXPECT_EQ(table.rows[1].line, 6);
    EXPECT_EQ(table.skippedOf(SkippedKind::Empty), 1U);
}

}  // namespace
}  // namespace merkbox::testing
