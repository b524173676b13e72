#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/covered_controls.h"
#include "support/unlocked_window.h"
#include "ui/control.h"

namespace merkbox::testing {
namespace {

const std::string kWrong = ". Versuch: Das Passwort ist ungültig!";
const std::string kThird =
    "message: 3. Versuch: Das Passwort ist ungültig! Diese Funktion wird abgebrochen.";

class RevealTest : public UnlockedWindowTest {
  protected:
    void SetUp() override {
        UnlockedWindowTest::SetUp();
        startWith({{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "geheim"}});
    }

    void check(const std::string& password) {
        merkbox().Text7.userEdit("");
        type(merkbox().Text7, password);
        merkbox().Command9.click();
    }

    // The masks of Text3, Text4, Text2, Text5, which always change together.
    std::vector<std::string> masks() {
        auto& window = merkbox();
        return {window.Text3.passwordChar(), window.Text4.passwordChar(),
                window.Text2.passwordChar(), window.Text5.passwordChar()};
    }

    const std::vector<std::string> kMasked = std::vector<std::string>(4, "#");
    const std::vector<std::string> kRevealed = std::vector<std::string>(4, "");
};

TEST_F(RevealTest, TheFrameCoversTheBoxesBeforeTheyAreUnmasked) {
    std::vector<std::string> order;
    merkbox().Frame1.setObserver([&](ui::Control&, ui::Property property) {
        if (property == ui::Property::Visible && merkbox().Frame1.visible()) {
            order.push_back("frame shown");
        }
    });
    for (ui::TextBox* box :
         {&merkbox().Text3, &merkbox().Text4, &merkbox().Text2, &merkbox().Text5}) {
        box->setObserver([&order](ui::Control& control, ui::Property property) {
            if (property == ui::Property::PasswordChar) {
                order.push_back(control.name() + " unmasked");
            }
        });
    }
    userClick(merkbox().Check1);
    EXPECT_EQ(order, (std::vector<std::string>{"frame shown", "Text3 unmasked", "Text4 unmasked",
                                               "Text2 unmasked", "Text5 unmasked"}));
    EXPECT_FALSE(merkbox().Check1.enabled());
    EXPECT_EQ(merkbox().Check1.value(), 1);
    EXPECT_EQ(merkbox().focus(), &merkbox().Text7);
    EXPECT_EQ(merkbox().Text7.maxLength, 12);
    EXPECT_EQ(merkbox().Text7.passwordChar(), "#");
}

TEST_F(RevealTest, WhileTheFrameAsksItCoversTheValueColumnsAndNothingElse) {
    userClick(merkbox().Check1);
    EXPECT_EQ(coveredControls(merkbox()),
              (std::vector<std::string>{"Label6", "Label7", "Text5", "Text4", "Text2", "Text3"}));
    check(kMasterPassword);
    EXPECT_EQ(coveredControls(merkbox()), std::vector<std::string>{});
}

struct RevealCase {
    std::string name;
    std::string typed;
    bool opens;
};

void PrintTo(const RevealCase& reveal, std::ostream* out) {
    *out << '"' << reveal.typed << '"';
}

class RevealPasswordTest : public RevealTest, public ::testing::WithParamInterface<RevealCase> {};

TEST_P(RevealPasswordTest, OpensOnlyForTheMasterPassword) {
    userClick(merkbox().Check1);
    check(GetParam().typed);
    if (GetParam().opens) {
        EXPECT_TRUE(host.messages.empty());
        EXPECT_FALSE(merkbox().Frame1.visible());
        EXPECT_EQ(masks(), kRevealed);
        EXPECT_EQ(merkbox().Check1.value(), 1);
        EXPECT_TRUE(merkbox().Check1.enabled());
    } else {
        EXPECT_EQ(host.log, std::vector<std::string>{"message: 1" + kWrong});
        EXPECT_TRUE(merkbox().Frame1.visible());
        EXPECT_EQ(merkbox().Text7.text(), "");
        EXPECT_EQ(merkbox().focus(), &merkbox().Text7);
    }
}

INSTANTIATE_TEST_SUITE_P(Passwords, RevealPasswordTest,
                         ::testing::Values(RevealCase{"MasterPassword", "Meister", true},
                                           RevealCase{"BlanksAround", "  Meister ", true},
                                           RevealCase{"OtherCase", "meister", false},
                                           RevealCase{"OnlyBlanks", "    ", false}),
                         CaseName());

TEST_F(RevealTest, TheCounterRunsOnAcrossRevealsUntilTheThirdFailure) {
    userClick(merkbox().Check1);
    check("falsch");
    check(kMasterPassword);
    userClick(merkbox().Check1);
    EXPECT_EQ(masks(), kMasked);
    userClick(merkbox().Check1);
    check("falsch");
    check("falsch");
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"message: 1" + kWrong, "message: 2" + kWrong, kThird}));
    EXPECT_FALSE(merkbox().Frame1.visible());
    EXPECT_EQ(masks(), kMasked);
    EXPECT_EQ(merkbox().Check1.value(), 0);
    EXPECT_TRUE(merkbox().Check1.enabled());
    EXPECT_EQ(merkbox().revealAttempts, 0);
    EXPECT_FALSE(host.ended());
}

TEST_F(RevealTest, HidingTheFrameResetsTheCounter) {
    userClick(merkbox().Check1);
    check("falsch");
    merkbox().Command10.click();
    EXPECT_FALSE(merkbox().Frame1.visible());
    EXPECT_EQ(masks(), kMasked);
    EXPECT_EQ(merkbox().Check1.value(), 0);
    EXPECT_TRUE(merkbox().Check1.enabled());
    userClick(merkbox().Check1);
    check("falsch");
    EXPECT_EQ(host.log.back(), "message: 1" + kWrong);
}

TEST_F(RevealTest, AnEmptyBoxAbandonsTheRevealAndKeepsTheCounter) {
    userClick(merkbox().Check1);
    check("falsch");
    check("");
    EXPECT_FALSE(merkbox().Frame1.visible());
    EXPECT_EQ(masks(), kMasked);
    EXPECT_EQ(merkbox().Check1.value(), 0);
    EXPECT_EQ(merkbox().revealAttempts, 2);
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(RevealTest, UntickingMasksAtOnceAndEmptiesThePasswordBox) {
    userClick(merkbox().Check1);
    check(kMasterPassword);
    merkbox().Text7.userEdit("Rest");
    userClick(merkbox().Check1);
    EXPECT_EQ(masks(), kMasked);
    EXPECT_EQ(merkbox().Text7.text(), "");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(RevealTest, EntriesSelectedWhileRevealedShowInPlainTextAndNamesAreNeverMasked) {
    userClick(merkbox().Check1);
    check(kMasterPassword);
    select("Mail");
    EXPECT_EQ(masks(), kRevealed);
    EXPECT_EQ(merkbox().Text4.text(), "geheim");
    EXPECT_EQ(merkbox().Text6.passwordChar(), "");
    EXPECT_EQ(merkbox().Text1.passwordChar(), "");
}

TEST_F(RevealTest, EnterInThePasswordBoxChecksLikeTheButton) {
    userClick(merkbox().Check1);
    type(merkbox().Text7, kMasterPassword);
    typeKey(merkbox().Text7, ui::kKeyEnter);
    EXPECT_EQ(masks(), kRevealed);
    EXPECT_FALSE(merkbox().Frame1.visible());
}

// Enter with a wrong password counts and keeps the frame up, as the button does, up to the
// third try, which gives the reveal up.
TEST_F(RevealTest, EnterWithAWrongPasswordCountsLikeTheButton) {
    userClick(merkbox().Check1);
    for (const char* wrong : {"falsch", "Falsch"}) {
        type(merkbox().Text7, wrong);
        typeKey(merkbox().Text7, ui::kKeyEnter);
        EXPECT_TRUE(merkbox().Frame1.visible()) << wrong;
        EXPECT_EQ(coveredControls(merkbox()), (std::vector<std::string>{"Label6", "Label7", "Text5",
                                                                        "Text4", "Text2", "Text3"}))
            << wrong;
        EXPECT_EQ(merkbox().Text7.text(), "") << wrong;
        EXPECT_EQ(merkbox().focus(), &merkbox().Text7) << wrong;
        EXPECT_FALSE(merkbox().Check1.enabled()) << wrong;
    }
    EXPECT_EQ(merkbox().revealAttempts, 3);
    type(merkbox().Text7, "FALSCH");
    typeKey(merkbox().Text7, ui::kKeyEnter);
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"message: 1" + kWrong, "message: 2" + kWrong, kThird}));
    for (const FakeHost::Message& message : host.messages) {
        EXPECT_EQ(message.icon, ui::Icon::Exclamation);
        EXPECT_EQ(message.buttons, ui::Buttons::Ok);
    }
    EXPECT_FALSE(merkbox().Frame1.visible());
    EXPECT_EQ(masks(), kMasked);
    EXPECT_EQ(merkbox().Check1.value(), 0);
    EXPECT_TRUE(merkbox().Check1.enabled());
    EXPECT_EQ(merkbox().revealAttempts, 0);
}

// The check compares with the verifier this run unlocked: another store's password record put
// into the file while the program runs does not let that store's password reveal these values.
TEST_F(RevealTest, AnotherStoresRecordInTheFileDoesNotReveal) {
    writeStore("Andere.mdb", {}, std::string("Fremd"));
    writePassword("Merkbox.mdb", readPassword("Andere.mdb"));
    userClick(merkbox().Check1);
    check("Fremd");
    EXPECT_TRUE(merkbox().Frame1.visible()) << "the covered values were let out";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "1" + kWrong);
    check(std::string(kMasterPassword));
    EXPECT_FALSE(merkbox().Frame1.visible());
    EXPECT_EQ(masks(), kRevealed);
}

}  // namespace
}  // namespace merkbox::testing
