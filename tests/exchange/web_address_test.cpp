#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "exchange/web_address.h"
#include "support/case_name.h"

// The web address a Chrome export gives an entry: what Chrome's importer takes as the address of
// the site the name stands for, and nothing where the name stands for none or Chrome would refuse
// the address (the row would then be lost on its way into the browser).

namespace merkbox::testing {
namespace {

struct AddressCase {
    std::string name;  // of the case
    std::string entryName;
    std::optional<std::string> address;
};

void PrintTo(const AddressCase& address, std::ostream* out) {
    *out << address.name;
}

class WebAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddressTest, IsWhatABrowserTakesForTheSite) {
    EXPECT_EQ(exchange::webAddressOf(GetParam().entryName), GetParam().address)
        << "for \"" << GetParam().entryName << '"';
}

INSTANTIATE_TEST_SUITE_P(
    BareHosts, WebAddressTest,
    ::testing::Values(AddressCase{"Domain", "gmx.de", "https://gmx.de"},
                      AddressCase{"UpperCaseIsLowered", "WWW.Bank.DE", "https://www.bank.de"},
                      // The browser turns the letters into their ASCII form itself.
                      AddressCase{"LettersBeyondAscii", "bücher.de", "https://bücher.de"},
                      AddressCase{"PathIsLeftOut", "www.bank.de/login", "https://www.bank.de"},
                      AddressCase{"QueryIsLeftOut", "www.bank.de?konto=1", "https://www.bank.de"},
                      AddressCase{"TrailingDot", "example.org.", "https://example.org"},
                      AddressCase{"BlanksAround", "  gmx.de ", "https://gmx.de"},
                      AddressCase{"WithPort", "gmx.de:8443", "https://gmx.de:8443"},
                      AddressCase{"Ipv4", "192.168.1.1", "https://192.168.1.1"},
                      AddressCase{"Ipv4WithPort", "127.0.0.1:8080", "https://127.0.0.1:8080"}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    WithScheme, WebAddressTest,
    ::testing::Values(
        AddressCase{"Https", "https://mail.example.org/inbox", "https://mail.example.org"},
        AddressCase{"SchemeAndHostInUpperCase", "HTTPS://GMX.DE", "https://gmx.de"},
        AddressCase{"HttpKeepsItsScheme", "http://intranet.example/x", "http://intranet.example"},
        AddressCase{"UserIsNoPartOfTheSite", "https://anna@mail.example.org:8443/x",
                    "https://mail.example.org:8443"},
        AddressCase{"UserAndPassword", "http://anna:geheim@gmx.de/", "http://gmx.de"},
        AddressCase{"SingleLabelHost", "http://intranet:8080/x", "http://intranet:8080"},
        AddressCase{"Ipv6", "https://[2001:DB8::1]/login", "https://[2001:db8::1]"},
        AddressCase{"Ipv6WithPort", "http://[::1]:8080/", "http://[::1]:8080"},
        AddressCase{"Ipv6FullLength", "http://[1:2:3:4:5:6:7:8]", "http://[1:2:3:4:5:6:7:8]"},
        AddressCase{"Ipv6EndingInIpv4", "http://[::ffff:192.168.1.1]",
                    "http://[::ffff:192.168.1.1]"}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    NoSite, WebAddressTest,
    ::testing::Values(
        AddressCase{"Empty", "", std::nullopt}, AddressCase{"Blanks", "   ", std::nullopt},
        AddressCase{"PlainWord", "Sparkasse", std::nullopt},
        AddressCase{"MailAddress", "anna@gmx.de", std::nullopt},
        AddressCase{"VersionWithBlank", "Version 1.2", std::nullopt},
        AddressCase{"VersionWithoutBlank", "v1.2", std::nullopt},
        AddressCase{"Date", "01.02.2024", std::nullopt},
        AddressCase{"FiveNumbers", "1.2.3.4.5", std::nullopt},
        AddressCase{"Ipv4OutOfRange", "192.168.1.256", std::nullopt},
        AddressCase{"Ipv4OutOfRangeWithScheme", "http://300.1.1.1", std::nullopt},
        // Read as octal by the browser: another address than the name's.
        AddressCase{"Ipv4WithLeadingZero", "192.168.010.1", std::nullopt},
        AddressCase{"NumberAfterANameWithScheme", "http://example.123", std::nullopt},
        AddressCase{"BlanksInside", "Konto bei web.de", std::nullopt},
        AddressCase{"NoBreakSpacesInside", "Konto\u00A0bei\u00A0web.de", std::nullopt},
        AddressCase{"ThinSpaceInside", "https://gmx\u2009.de", std::nullopt},
        AddressCase{"IdeographicSpaceInside", "メール\u3000gmx.de", std::nullopt},
        AddressCase{"OtherScheme", "ftp://x.org", std::nullopt},
        AddressCase{"SchemeWithoutHost", "http://", std::nullopt},
        AddressCase{"UserWithoutHost", "http://anna@", std::nullopt},
        AddressCase{"EmptyLabel", "a..b.de", std::nullopt},
        AddressCase{"LeadingHyphen", "-x.de", std::nullopt},
        AddressCase{"TrailingHyphen", "x.de-", std::nullopt},
        AddressCase{"LabelTooLong", std::string(64, 'a') + ".de", std::nullopt},
        AddressCase{"PortTooLarge", "x.de:99999", std::nullopt},
        AddressCase{"PortNotANumber", "x.de:http", std::nullopt},
        AddressCase{"TwoPorts", "http://x.de:80:80", std::nullopt},
        AddressCase{"Ipv6WithoutScheme", "[::1]", std::nullopt},
        AddressCase{"Ipv6Unclosed", "http://[::1", std::nullopt},
        AddressCase{"Ipv6Empty", "http://[]", std::nullopt},
        AddressCase{"Ipv6OnePiece", "http://[1]", std::nullopt},
        AddressCase{"Ipv6NinePieces", "http://[1:2:3:4:5:6:7:8:9]", std::nullopt},
        AddressCase{"Ipv6TwoGaps", "http://[1::2::3]", std::nullopt},
        AddressCase{"Ipv6GapAndEightPieces", "http://[1::2:3:4:5:6:7:8]", std::nullopt},
        AddressCase{"Ipv6PieceTooLong", "http://[12345::1]", std::nullopt},
        AddressCase{"Ipv6LoneColonInFront", "http://[:1::2]", std::nullopt},
        AddressCase{"Ipv6WithZone", "http://[fe80::1%25eth0]", std::nullopt},
        AddressCase{"Ipv6BadIpv4AtTheEnd", "http://[::ffff:192.168.1.300]", std::nullopt},
        AddressCase{"Ipv6Ipv4NotAtTheEnd", "http://[1.2.3.4::]", std::nullopt}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
