#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/store_fixture.h"
#include "support/windows_fixture.h"
#include "ui/control_error.h"

namespace merkbox::testing {
namespace {

const std::string kThirdFailure =
    "message: 3. Versuch: Das Passwort ist ungültig! Das Programm wird abgebrochen.";

class PromptTest : public WindowsTest {
  protected:
    void SetUp() override {
        WindowsTest::SetUp();
        writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "pw"}});
        start();
        host.log.clear();
    }

    // Types into the prompt's box and presses Enter.
    void enter(const std::string& password) {
        frage().Textpwfrage.userEdit("");
        type(frage().Textpwfrage, password);
        typeKey(frage().Textpwfrage, ui::kKeyEnter);
    }

    void expectAdmitted() {
        EXPECT_TRUE(merkbox().enabled());
        EXPECT_FALSE(frage().loaded());
        EXPECT_FALSE(host.ended());
        // The shown entry's secrets are readable now.
        EXPECT_EQ(merkbox().Text5.text(), "DE00 1234");
        EXPECT_EQ(merkbox().Text4.text(), "4711");
        EXPECT_EQ(merkbox().Text2.text(), "DE00 1234");
        EXPECT_EQ(merkbox().Text3.text(), "4711");
    }
};

TEST_F(PromptTest, ActivationPutsTheFocusIntoTheBox) {
    EXPECT_EQ(frage().focus(), &frage().Textpwfrage);
    EXPECT_EQ(frage().Textpwfrage.passwordChar(), "*");
    EXPECT_EQ(frage().Textpwfrage.maxLength, 12);
}

struct TypedPassword {
    std::string name;
    std::string typed;
};

void PrintTo(const TypedPassword& password, std::ostream* out) {
    *out << '"' << password.typed << '"';
}

class PromptAcceptsTest : public PromptTest, public ::testing::WithParamInterface<TypedPassword> {};

TEST_P(PromptAcceptsTest, AdmitsTheUser) {
    enter(GetParam().typed);
    EXPECT_TRUE(host.messages.empty());
    expectAdmitted();
}

INSTANTIATE_TEST_SUITE_P(Passwords, PromptAcceptsTest,
                         ::testing::Values(TypedPassword{"Exact", "Meister"},
                                           TypedPassword{"BlanksBefore", "  Meister"},
                                           TypedPassword{"BlanksAfter", "Meister   "},
                                           TypedPassword{"BlanksAround", " Meister "}),
                         CaseName());

class PromptRefusesTest : public PromptTest, public ::testing::WithParamInterface<TypedPassword> {};

TEST_P(PromptRefusesTest, CountsAWrongTry) {
    enter(GetParam().typed);
    EXPECT_EQ(host.log,
              std::vector<std::string>{"message: 1. Versuch: Das Passwort ist ungültig!"});
    EXPECT_EQ(frage().Textpwfrage.text(), "");
    EXPECT_EQ(frage().focus(), &frage().Textpwfrage);
    EXPECT_EQ(frage().attempts, 2);
    EXPECT_FALSE(merkbox().enabled());
    EXPECT_FALSE(session().vault().unlocked());
}

INSTANTIATE_TEST_SUITE_P(Passwords, PromptRefusesTest,
                         ::testing::Values(TypedPassword{"LowerCase", "meister"},
                                           TypedPassword{"UpperCase", "MEISTER"},
                                           TypedPassword{"OneCharacterMore", "Meister1"},
                                           TypedPassword{"OnlyBlanks", "   "},
                                           TypedPassword{"BlankInside", "Mei ster"}),
                         CaseName());

TEST_F(PromptTest, TwoWrongTriesThenTheRightOneAdmits) {
    enter("falsch");
    enter("auch falsch");
    frage().Textpwfrage.userEdit("Meister");
    frage().Command3.click();
    EXPECT_EQ(host.log, (std::vector<std::string>{"message: 1. Versuch: Das Passwort ist ungültig!",
                                                  "message: 2. Versuch: Das Passwort ist ungültig!",
                                                  "unload: pwfrage"}));
    EXPECT_EQ(frage().attempts, 3);
    expectAdmitted();
}

TEST_F(PromptTest, ThirdWrongTryEndsTheProgram) {
    enter("eins");
    enter("zwei");
    EXPECT_THROW(enter("drei"), ui::ProgramEnded);
    EXPECT_EQ(host.log, (std::vector<std::string>{"message: 1. Versuch: Das Passwort ist ungültig!",
                                                  "message: 2. Versuch: Das Passwort ist ungültig!",
                                                  kThirdFailure, "end"}));
    EXPECT_FALSE(merkbox().enabled());
}

TEST_F(PromptTest, EmptyBoxEndsTheProgramEvenAfterWrongTries) {
    enter("eins");
    EXPECT_THROW(frage().Command3.click(), ui::ProgramEnded);
    EXPECT_EQ(host.log.back(), "end");
    EXPECT_EQ(host.messages.size(), 1u);
}

TEST_F(PromptTest, CloseButtonAndCloseRequestEndTheProgram) {
    EXPECT_THROW(frage().Command1.click(), ui::ProgramEnded);
    EXPECT_TRUE(host.messages.empty());
    restart();
    EXPECT_THROW(frage().Form_QueryUnload(), ui::ProgramEnded);
}

TEST_F(PromptTest, NothingIsWrittenToTheStore) {
    const std::string before = fileBytes("Merkbox.mdb");
    enter("falsch");
    enter("Meister");
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
}

}  // namespace
}  // namespace merkbox::testing
