/*
 * Checks that the program's desktop setup makes Qt's own widgets speak German and points Windows
 * font names at Liberation Sans. Each test calls app::setUpDesktop on the running QApplication
 * before it inspects anything.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <memory>

#include "desktop/desktop_setup.h"

namespace merkbox::testing {
namespace {

// The line edits' own context menu comes from Qt; with Qt's German translations it speaks
// German like the rest of the program.
TEST(GermanDesktopTest, LineEditContextMenuIsGerman) {
    app::setUpDesktop(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    QLineEdit edit;
    edit.setText("Text");
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            // Removes the mnemonic marker and drops the shortcut after the tab, so "&Copy\tCtrl+C"
            // is compared as "Copy".
            texts << action->text().remove('&').section('\t', 0, 0);
        }
    }
    // An empty menu would pass every check below without proving anything, so the test fails here
    // first.
    ASSERT_FALSE(texts.isEmpty());
    for (const char* english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}) {
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
    }
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Rückgängig"))) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains("Kopieren"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Einfügen")));
}

TEST(GermanDesktopTest, WindowsFontsHaveMetricCompatibleStandIns) {
    app::setUpDesktop(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    for (const char* windowsFont : {"Arial", "MS Sans Serif"}) {
        EXPECT_EQ(QFont::substitute(windowsFont).compare("Liberation Sans", Qt::CaseInsensitive), 0)
            << windowsFont;
    }
    QFont arial("Arial");
    // QFontInfo reports the family that was actually matched, so this also needs Liberation Sans
    // to be installed, not only the substitution entry.
    EXPECT_EQ(QFontInfo(arial).family(), "Liberation Sans");
}

}  // namespace
}  // namespace merkbox::testing
