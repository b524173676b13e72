#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/unlocked_window.h"
#include "ui/control.h"
#include "ui/control_error.h"

// What a lock does to the windows, from wherever the user is.

namespace merkbox::testing {
namespace {

const std::vector<Entry> kLockEntries{{"Bank", "DE00 1234", "4711"}, {"Mail", "anna", "geheim"}};

class LockTest : public UnlockedWindowTest {
  protected:
    void SetUp() override {
        UnlockedWindowTest::SetUp();
        startWith(kLockEntries);
    }

    password::pwform& change() { return windows().change; }

    // Locks as soon as a message box with the text is asked, before it is answered.
    void lockAt(const std::string& text) {
        host.onMessage = [this, text](const FakeHost::Message& message) {
            if (message.text == text) {
                windows().lock();
            }
        };
    }

    // What a lock leaves whatever came before: the key gone, the window shut behind the prompt.
    void expectLocked() {
        EXPECT_FALSE(session().unlocked());
        EXPECT_FALSE(merkbox().enabled());
        EXPECT_TRUE(host.isShown(frage()));
        EXPECT_FALSE(change().loaded());
        EXPECT_EQ(merkbox().Text5.text(), "");
        EXPECT_EQ(merkbox().Text4.text(), "");
        EXPECT_EQ(merkbox().Text7.text(), "");
        EXPECT_EQ(merkbox().Check1.value(), 0);
        EXPECT_FALSE(merkbox().Frame1.visible());
        EXPECT_EQ(merkbox().Text3.passwordChar(), "#");
    }

    void checkInPasswordChange(const std::string& password) {
        type(change().Text7, password);
        change().Command9.click();
    }
};

TEST_F(LockTest, ForgetsEveryOpenedValueAndOpensThemAgainAfterThePrompt) {
    select("Mail");
    windows().lock();
    expectLocked();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Mail", "", "", "Mail", "", ""}));
    EXPECT_EQ(causeOf([&] { merkbox().Daten1.Recordset().Fields(2).Value(); }),
              store::StoreErrorCause::VaultLocked);
    EXPECT_EQ(host.log, std::vector<std::string>{"show: pwfrage"});
    giveMasterPassword();
    EXPECT_TRUE(merkbox().enabled());
    EXPECT_FALSE(frage().loaded());
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Mail", "anna", "geheim", "Mail", "anna", "geheim"}));
    select("Bank");
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Bank", "DE00 1234", "4711", "Bank", "DE00 1234", "4711"}));
}

TEST_F(LockTest, NothingHappensBeforeTheFirstUnlockOrWhileLocked) {
    windows().lock();
    host.log.clear();
    type(frage().Textpwfrage, "falsch");
    frage().Command3.click();
    ASSERT_EQ(frage().attempts, 2);
    windows().lock();
    EXPECT_EQ(frage().attempts, 2);
    EXPECT_EQ(host.log,
              std::vector<std::string>{"message: 1. Versuch: Das Passwort ist ungültig!"});
}

// The prompt keeps its rules: numbered wrong tries, the third ends the program, an empty box
// ends it at once. Each lock gives the three tries afresh.
TEST_F(LockTest, ThePromptAsksWithItsOwnRulesAndThreeFreshTries) {
    windows().lock();
    for (const char* wrong : {"eins", "zwei"}) {
        type(frage().Textpwfrage, wrong);
        frage().Command3.click();
    }
    giveMasterPassword();
    ASSERT_TRUE(merkbox().enabled());
    windows().lock();
    EXPECT_EQ(frage().attempts, 0);
    for (const char* wrong : {"eins", "zwei"}) {
        type(frage().Textpwfrage, wrong);
        frage().Command3.click();
    }
    type(frage().Textpwfrage, "drei");
    EXPECT_THROW(frage().Command3.click(), ui::ProgramEnded);
    EXPECT_EQ(host.log.back(), "end");
    EXPECT_EQ(host.messages.back().text,
              "3. Versuch: Das Passwort ist ungültig! Das Programm wird abgebrochen.");
}

TEST_F(LockTest, AnEmptyPromptEndsTheProgramAsAtTheStart) {
    windows().lock();
    EXPECT_THROW(frage().Command3.click(), ui::ProgramEnded);
    EXPECT_TRUE(host.ended());
}

TEST_F(LockTest, AReveal_GivenOrWaitingForItsPassword_Ends) {
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "given" : "waiting");
        userClick(merkbox().Check1);
        type(merkbox().Text7, given ? kMasterPassword : "Meis");
        if (given) {
            merkbox().Command9.click();
            ASSERT_EQ(merkbox().Text4.passwordChar(), "");
        }
        windows().lock();
        expectLocked();
        EXPECT_TRUE(merkbox().Check1.enabled());
        EXPECT_EQ(merkbox().Text5.passwordChar(), "#");
        giveMasterPassword();
        EXPECT_EQ(merkbox().Text4.text(), "4711");
        EXPECT_EQ(merkbox().Text4.passwordChar(), "#");
    }
}

// A wrong reveal password's message is open as the lock comes: the frame is gone once the user
// confirms it, and the handler does not look for it.
TEST_F(LockTest, AWrongRevealPasswordsMessageGivesWayToTheLock) {
    userClick(merkbox().Check1);
    lockAt("1. Versuch: Das Passwort ist ungültig!");
    type(merkbox().Text7, "falsch");
    merkbox().Command9.click();
    expectLocked();
    EXPECT_FALSE(host.ended());
}

TEST_F(LockTest, ANewEntryBeingTypedStaysAsTypedAndIsSavedAfterTheUnlock) {
    merkbox().Command4.click();
    typeRow("Post", "P-77", "1234");
    windows().lock();
    expectLocked();
    EXPECT_EQ(merkbox().modus, FormMerkbox::kNewEntry);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bank", "", "", "Post", "P-77", "1234"}));
    giveMasterPassword();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"Bank", "DE00 1234", "4711", "Post", "P-77", "1234"}));
    save();
    std::vector<Entry> expected = kLockEntries;
    expected.push_back({"Post", "P-77", "1234"});
    EXPECT_EQ(readEntries("Merkbox.mdb"), expected);
}

// A change keeps what was typed; what it still holds unchanged of the entry is an opened value
// like the others, taken out for the lock and read again after it.
TEST_F(LockTest, AChangeKeepsWhatWasTypedAndReadsTheUntouchedValueAgain) {
    merkbox().Command5.click();
    type(merkbox().Text3, "0");
    windows().lock();
    expectLocked();
    EXPECT_EQ(merkbox().modus, FormMerkbox::kChanging);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bank", "", "", "Bank", "", "47110"}));
    giveMasterPassword();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Bank", "DE00 1234", "4711", "Bank", "DE00 1234",
                                                "47110"}));
    save();
    EXPECT_EQ(readEntries("Merkbox.mdb"),
              (std::vector<Entry>{{"Bank", "DE00 1234", "47110"}, kLockEntries[1]}));
}

// The change goes on after the unlock, and still stores only over what was read before it.
TEST_F(LockTest, AChangeAfterTheUnlockStillFindsAChangeMadeElsewhereMeanwhile) {
    merkbox().Command5.click();
    type(merkbox().Text3, "0");
    windows().lock();
    {
        // Another program changes the PIN while this one is locked.
        session::Session other(testEngine());
        other.openExisting();
        ASSERT_EQ(other.unlockStore(kMasterPassword).result, session::UnlockResult::Unlocked);
        other.entries().Refresh();
        store::RecordSet& records = other.entries().Recordset();
        records.Edit();
        records.Fields(2).SetValue("9999");
        records.Update();
    }
    giveMasterPassword();
    save();
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().icon, ui::Icon::Exclamation);
    EXPECT_EQ(readEntries("Merkbox.mdb")[0].pin, FieldValue("9999"));
}

// A lock while a question is open answers it by its safe way out, and while the password
// change is open closes it: the store stays as it was, and the window shuts behind the prompt.
enum class Reach {
    SaveOfANewEntry,
    SaveOfAChange,
    Delete,
    PasswordChangeBeforeItsCheck,
    PasswordChangeWithTheNewPasswordTyped,
    SaveOfANewPassword,
    WrongPasswordInThePasswordChange,
};

struct QuestionCase {
    std::string name;
    Reach reach;
    std::string question;  // the box the lock comes at; empty: the lock comes with no box open
};

class LockDuringQuestionTest : public LockTest, public ::testing::WithParamInterface<QuestionCase> {
  protected:
    // Brings the user to the question, or into the password change.
    void reach(Reach where) {
        switch (where) {
            case Reach::SaveOfANewEntry:
                merkbox().Command4.click();
                typeRow("Post", "P-77", "1234");
                save(ui::Answer::Yes);
                return;
            case Reach::SaveOfAChange:
                merkbox().Command5.click();
                type(merkbox().Text3, "0");
                save(ui::Answer::Yes);
                return;
            case Reach::Delete:
                host.answer(ui::Answer::Yes);
                merkbox().Command3.click();
                return;
            case Reach::PasswordChangeBeforeItsCheck:
                merkbox().Command8.click();
                type(change().Text7, "Meis");
                return;
            case Reach::PasswordChangeWithTheNewPasswordTyped:
                typeNewPassword();
                return;
            case Reach::SaveOfANewPassword:
                typeNewPassword();
                host.answer(ui::Answer::Yes);
                change().Command3.click();
                return;
            case Reach::WrongPasswordInThePasswordChange:
                merkbox().Command8.click();
                checkInPasswordChange("falsch");
                return;
        }
    }

    void typeNewPassword() {
        merkbox().Command8.click();
        checkInPasswordChange(kMasterPassword);
        change().Text1.userEdit("Neues99");
        change().Text2.userEdit("Neues99");
    }
};

TEST_P(LockDuringQuestionTest, LeavesTheStoreUnchanged) {
    const QuestionCase& question = GetParam();
    const std::string before = fileBytes("Merkbox.mdb");
    const std::vector<std::string> generations = filesIn("Merkbox-Sicherungen");
    if (!question.question.empty()) {
        lockAt(question.question);
    }
    reach(question.reach);
    if (question.question.empty()) {
        windows().lock();
    } else {
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages.back().text, question.question);
    }
    expectLocked();
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);
    EXPECT_EQ(filesIn("Merkbox-Sicherungen"), generations);
    EXPECT_FALSE(host.ended());
    giveMasterPassword();
    EXPECT_TRUE(merkbox().enabled());
    EXPECT_EQ(readEntries("Merkbox.mdb"), kLockEntries);
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", kMasterPassword));
}

INSTANTIATE_TEST_SUITE_P(
    EachQuestion, LockDuringQuestionTest,
    ::testing::Values(
        QuestionCase{"SaveOfANewEntry", Reach::SaveOfANewEntry,
                     "Möchten Sie diese Daten jetzt speichern?"},
        QuestionCase{"SaveOfAChange", Reach::SaveOfAChange,
                     "Möchten Sie diese Daten jetzt speichern?"},
        QuestionCase{"Delete", Reach::Delete, "Diese Daten jetzt löschen?"},
        QuestionCase{"PasswordChangeBeforeItsCheck", Reach::PasswordChangeBeforeItsCheck, ""},
        QuestionCase{"PasswordChangeWithTheNewPasswordTyped",
                     Reach::PasswordChangeWithTheNewPasswordTyped, ""},
        QuestionCase{"SaveOfANewPassword", Reach::SaveOfANewPassword,
                     "Dieses Passwort jetzt speichern?"},
        QuestionCase{"WrongPasswordInThePasswordChange", Reach::WrongPasswordInThePasswordChange,
                     "1. Versuch: Das Passwort ist ungültig!"}),
    CaseName());

// The first password is stored and the lock comes while that is told: the prompt asks for it
// before the main window opens.
class LockAtFirstStartTest : public WindowsTest {};

TEST_F(LockAtFirstStartTest, ALockWhileTheFirstPasswordIsToldKeepsTheWindowShut) {
    start();
    host.onMessage = [this](const FakeHost::Message& message) {
        if (message.text == "Das Passwort wurde gespeichert!") {
            windows().lock();
        }
    };
    type(startform().Text1, "Erstes1");
    type(startform().Text2, "Erstes1");
    host.answer(ui::Answer::Yes);
    startform().Command3.click();
    EXPECT_TRUE(passwordOpens("Merkbox.mdb", "Erstes1"));
    EXPECT_FALSE(session().unlocked());
    EXPECT_FALSE(merkbox().enabled());
    EXPECT_FALSE(startform().loaded());
    EXPECT_TRUE(host.isShown(frage()));
    type(frage().Textpwfrage, "Erstes1");
    frage().Command3.click();
    EXPECT_TRUE(merkbox().enabled());
}

}  // namespace
}  // namespace merkbox::testing
