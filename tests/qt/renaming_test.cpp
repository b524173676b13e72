#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "qt_program_fixture.h"
#include "support/case_name.h"

// Renaming an entry with keys that edit the name without typing a letter: the list must learn
// the new name exactly when a key raised KeyPress in the name box.

namespace merkbox::testing {
namespace {

struct RenameCase {
    std::string name;
    // What the user does in the edit row of the shown entry "Bank", with "Sparkasse" on the
    // clipboard, before saving.
    std::function<void(QLineEdit* name, QLineEdit* account)> edit;
    std::vector<int> codes;  // KeyPress codes the name box raised
    std::int16_t namegetippt;
    std::string storedName;
    std::vector<std::string> listAfterSave;
};

void PrintTo(const RenameCase& renameCase, std::ostream* out) {
    *out << renameCase.name;
}

void press(QLineEdit* box, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(box, key, modifiers);
}

const std::vector<RenameCase> kRenameCases = {
    {"SelectAllAndPaste",
     [](QLineEdit* name, QLineEdit*) {
         press(name, Qt::Key_A, Qt::ControlModifier);
         press(name, Qt::Key_V, Qt::ControlModifier);
     },
     {1, 22},
     FormMerkbox::kNameTyped,
     "Sparkasse",
     {"Sparkasse"}},
    {"SelectWithShiftAndPaste",
     [](QLineEdit* name, QLineEdit*) {
         press(name, Qt::Key_Home);
         press(name, Qt::Key_End, Qt::ShiftModifier);
         press(name, Qt::Key_V, Qt::ControlModifier);
     },
     {22},
     FormMerkbox::kNameTyped,
     "Sparkasse",
     {"Sparkasse"}},
    {"EscapeChangesNothingButCounts",
     [](QLineEdit* name, QLineEdit*) { press(name, Qt::Key_Escape); },
     {27},
     FormMerkbox::kNameTyped,
     "Bank",
     {"Bank"}},
    // Pasting with the mouse is no key: the name is stored, the list is not refilled. A key in
    // the account box opens the save.
    {"PasteWithTheMouse",
     [](QLineEdit* name, QLineEdit* account) {
         chooseFromContextMenu(name, QKeySequence::SelectAll);
         chooseFromContextMenu(name, QKeySequence::Paste);
         press(account, Qt::Key_Escape);
     },
     {},
     0,
     "Sparkasse",
     {"Bank"}},
};

class QtRenamingTest : public QtProgramTest, public ::testing::WithParamInterface<RenameCase> {
  protected:
    void SetUp() override { startUnlocked({{"Bank", "DE44 5001", "4711"}}); }

    void click(const ui::Control& control) {
        QTest::mouseClick(host.widgetFor(control), Qt::LeftButton);
    }
};

TEST_P(QtRenamingTest, TheListLearnsANewNameWhenAKeyWasPressedInTheNameBox) {
    const RenameCase& renameCase = GetParam();
    click(merkbox().Command5);
    auto* name = widgetOf<QLineEdit>(merkbox().Text1);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_End);
    std::vector<int> codes;
    merkbox().Text1.onKeyPress = [&, raise = merkbox().Text1.onKeyPress](int code) {
        codes.push_back(code);
        raise(code);
    };
    QGuiApplication::clipboard()->setText("Sparkasse");

    renameCase.edit(name, widgetOf<QLineEdit>(merkbox().Text2));
    ASSERT_TRUE(merkbox().Command2.enabled());
    questionAnswer = ui::Answer::Yes;
    click(merkbox().Command2);

    EXPECT_EQ(codes, renameCase.codes);
    EXPECT_EQ(merkbox().namegetippt, renameCase.namegetippt);
    EXPECT_EQ(readEntries("Merkbox.mdb"),
              (std::vector<Entry>{{renameCase.storedName, "DE44 5001", "4711"}}));
    EXPECT_EQ(merkbox().Combo1.items(), renameCase.listAfterSave);
    auto* list = widgetOf<QComboBox>(merkbox().Combo1);
    ASSERT_EQ(list->count(), static_cast<int>(renameCase.listAfterSave.size()));
    EXPECT_EQ(list->itemText(0).toStdString(), renameCase.listAfterSave[0]);
}

INSTANTIATE_TEST_SUITE_P(Keys, QtRenamingTest, ::testing::ValuesIn(kRenameCases), CaseName{});

}  // namespace
}  // namespace merkbox::testing
