/*
 * Walks one user through a first start, two new entries, a PIN change, revealing a value, deleting
 * an entry and restarting, using only QTest clicks and keys on the real widgets. The helpers turn
 * ui controls into widgets through host.widgetFor. questionAnswer is set before the click that
 * raises a question. restart begins again in the same folder, so the final checks read what the
 * first run saved.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "qt_program_fixture.h"

namespace merkbox::testing {
namespace {

// A user's first days with Merkbox, through the real widgets only.
class QtJourneyTest : public QtProgramTest {
  protected:
    void click(const ui::Control& control) {
        QTest::mouseClick(host.widgetFor(control), Qt::LeftButton);
    }

    void typeInto(const ui::Control& control, const QString& text) {
        QWidget* widget = host.widgetFor(control);
        widget->setFocus();
        type(widget, text);
    }

    void pressEnter(const ui::Control& control) {
        QTest::keyClick(host.widgetFor(control), Qt::Key_Return);
    }

    // Command4 opens a blank entry and Command2 saves it; the question raised on saving is
    // answered Yes.
    void newEntry(const QString& name, const QString& account, const QString& pin) {
        click(merkbox().Command4);
        typeInto(merkbox().Text1, name);
        typeInto(merkbox().Text2, account);
        typeInto(merkbox().Text3, pin);
        questionAnswer = ui::Answer::Yes;
        click(merkbox().Command2);
    }

    // Home goes to the first item and each Down moves one further, so index 1 selects the second
    // entry, as the keyboard would for a user.
    void selectItem(int index) {
        auto* list = widgetOf<QComboBox>(merkbox().Combo1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < index; ++i) {
            QTest::keyClick(list, Qt::Key_Down);
        }
    }

    // Ends this run as a user would and starts the program again in the same folder.
    void restart() {
        // Every window the run may have open is unloaded before the widgets are deleted and the
        // window set is dropped.
        for (ui::Form* form :
             {static_cast<ui::Form*>(&windows->frage), static_cast<ui::Form*>(&windows->startform),
              static_cast<ui::Form*>(&merkbox())}) {
            host.unload(*form);
        }
        deleteUnloadedWindows();
        windows.reset();
        start();
    }
};

TEST_F(QtJourneyTest, CreateChangeRevealDeleteAndFindItAllAgain) {
    const QString master = QString::fromUtf8("Mein Schlüssel");
    start();
    // "Mein Schlüssel" has 14 characters, and left(12) gives "Mein Schlüss". Every later use of
    // the password, including readEntries, passes the same 12 characters.
    typeInto(windows->startform.Text1, master.left(12));
    pressEnter(windows->startform.Text1);
    type(host.widgetFor(windows->startform.Text2), master.left(12));
    questionAnswer = ui::Answer::Yes;
    pressEnter(windows->startform.Text2);
    // An enabled main window means the new master password unlocked the store.
    ASSERT_TRUE(host.windowFor(merkbox())->isEnabled());

    newEntry("Bank", "DE44 5001", "4711");
    newEntry(QString::fromUtf8("Bücherei"), "Leser 17", QString::fromUtf8("Ö-1234"));
    EXPECT_EQ(widgetOf<QComboBox>(merkbox().Combo1)->count(), 2);

    // Change the bank's PIN.
    selectItem(0);
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text6)->text(), "Bank");
    click(merkbox().Command5);
    auto* pin = widgetOf<QLineEdit>(merkbox().Text3);
    pin->setFocus();
    // End followed by four Backspaces clears "4711" before "0815" is typed.
    QTest::keyClick(pin, Qt::Key_End);
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(pin, Qt::Key_Backspace);
    }
    type(pin, "0815");
    click(merkbox().Command2);

    // Reveal it with the master password.
    click(merkbox().Check1);
    // Checking Check1 asks for the master password in Text7, and Enter confirms it.
    typeInto(merkbox().Text7, master.left(12));
    pressEnter(merkbox().Text7);
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text4)->displayText(), "0815");
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text5)->displayText(), "DE44 5001");

    // Delete the library entry.
    selectItem(1);
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text6)->text(), QString::fromUtf8("Bücherei"));
    click(merkbox().Command3);
    EXPECT_EQ(widgetOf<QComboBox>(merkbox().Combo1)->count(), 1);
    EXPECT_TRUE(messages.size() >= 4);

    restart();
    // Once a store exists, starting again shows frage, the password question, rather than
    // startform.
    ASSERT_NE(host.windowFor(windows->frage), nullptr);
    typeInto(windows->frage.Textpwfrage, master.left(12));
    pressEnter(windows->frage.Textpwfrage);
    ASSERT_TRUE(host.windowFor(merkbox())->isEnabled());
    EXPECT_EQ(widgetOf<QComboBox>(merkbox().Combo1)->count(), 1);
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text6)->text(), "Bank");
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text4)->text(), "0815");
    // Decrypting the file itself shows that both the deletion and the new PIN were written to
    // disk.
    EXPECT_EQ(readEntries("Merkbox.mdb", master.left(12).toStdString()),
              (std::vector<Entry>{{"Bank", "DE44 5001", "0815"}}));
}

}  // namespace
}  // namespace merkbox::testing
