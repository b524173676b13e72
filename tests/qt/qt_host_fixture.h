#pragma once

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QWidget>
#include <string>
#include <vector>

#include "qt/qt_host.h"
#include "ui/host.h"

namespace merkbox::testing {

// A Qt host on the offscreen platform. Message boxes are answered without a user: OK, or the
// answer queued in questionAnswer; each one's text is kept in messages.
class QtHostTest : public ::testing::Test {
  protected:
    QtHostTest();
    ~QtHostTest() override;

    template <typename Widget>
    Widget* widgetOf(const ui::Control& control) const {
        return qobject_cast<Widget*>(host.widgetFor(control));
    }

    // Shows the form without modality and waits until its window is the active one.
    void showActive(ui::Form& form);
    // Types text character by character, any Unicode text (QTest::keyClicks takes ASCII only).
    static void type(QWidget* widget, const QString& text);
    // Deletes the windows of unloaded forms, as the event loop would.
    static void deleteUnloadedWindows();

    qt::QtHost host;
    std::vector<std::string> messages;
    ui::Answer questionAnswer = ui::Answer::No;
};

// Opens the box's context menu as a right click does and chooses the entry for this key (Paste,
// Select All ...), as with the mouse.
void chooseFromContextMenu(QWidget* box, QKeySequence::StandardKey entry);

}  // namespace merkbox::testing
