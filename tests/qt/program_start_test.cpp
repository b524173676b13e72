/*
 * Starts the program on real widgets against different store files and checks what it shows first.
 * With no store the disabled main window sits behind the first-start window; with a store the
 * prompt admits the typed master password and fills the main window. Closing the main window ends
 * the program without touching the store, and a store that cannot be read ends it with a single
 * message naming the file.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "qt_program_fixture.h"
#include "support/store_fixture.h"

namespace merkbox::testing {
namespace {

TEST_F(QtProgramTest, FirstStartShowsTheDisabledMainWindowBehindTheFirstStartWindow) {
    // No store is written, so the program starts with the first-start window.
    start();
    QWidget* main = host.windowFor(merkbox());
    QWidget* first = host.windowFor(windows->startform);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(main->windowTitle(), "Merkbox 1.0.7");
    EXPECT_FALSE(main->isEnabled());
    EXPECT_TRUE(QTest::qWaitForWindowActive(first));
    EXPECT_EQ(widgetOf<QLabel>(merkbox().Label3)->text(), "0  Einträge gespeichert");
    EXPECT_EQ(host.widgetFor(merkbox().Command1)->toolTip(), " Programm beenden ");
    EXPECT_EQ(widgetOf<QCheckBox>(windows->startform.Check1)->text(),
              "  Passwort         in Klartext");

    // The main window takes no input; the first-start window does.
    QTest::mouseClick(host.widgetFor(merkbox().Command1), Qt::LeftButton);
    EXPECT_FALSE(host.ended());
    type(host.widgetFor(windows->startform.Text1), "geheim");
    EXPECT_EQ(windows->startform.Text1.text(), "geheim");
    // Six typed characters show as six asterisks, while the control keeps the text itself.
    EXPECT_EQ(widgetOf<QLineEdit>(windows->startform.Text1)->displayText(), "******");
}

TEST_F(QtProgramTest, ThePromptAdmitsTheUserTypingThePasswordAndEnter) {
    writeStore("Merkbox.mdb", {{"Bank", "DE00 1234", "4711"}});
    start();
    QWidget* prompt = host.windowFor(windows->frage);
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(prompt));
    QWidget* box = host.widgetFor(windows->frage.Textpwfrage);
    type(box, kMasterPassword);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(host.windowFor(merkbox())->isEnabled());
    EXPECT_FALSE(windows->frage.loaded());
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text6)->text(), "Bank");
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text4)->text(), "4711");
    // The four-digit value 4711 is held in full but shown as four hash signs.
    EXPECT_EQ(widgetOf<QLineEdit>(merkbox().Text4)->displayText(), "####");
    // The store holds one entry, so the list has one item.
    EXPECT_EQ(widgetOf<QComboBox>(merkbox().Combo1)->count(), 1);
}

TEST_F(QtProgramTest, ACloseRequestOnTheMainWindowEndsTheProgram) {
    writeStore("Merkbox.mdb", {{"Bank", "1", "2"}});
    start();
    const std::string stored = fileBytes("Merkbox.mdb");
    host.windowFor(merkbox())->close();
    EXPECT_TRUE(host.ended());
    EXPECT_TRUE(messages.empty());
    // The bytes are unchanged, so closing wrote nothing to the store.
    EXPECT_EQ(fileBytes("Merkbox.mdb"), stored);
}

TEST_F(QtProgramTest, AnUnreadableStoreEndsWithOneMessage) {
    // Written with another DatabaseKey, this store is one the program cannot open.
    writeStore("Merkbox.mdb", {}, std::string("#"), store::DatabaseKey("anders"));
    start();
    EXPECT_TRUE(host.ended());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Merkbox.mdb"), std::string::npos);
    // The program ends before the password prompt is ever created.
    EXPECT_EQ(host.windowFor(windows->frage), nullptr);
}

}  // namespace
}  // namespace merkbox::testing
