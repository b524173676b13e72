/*
 * Checks that a form's caption becomes its window title at three levels: the widget's windowTitle,
 * the QWindow's title, and on X11 the _NET_WM_NAME property read straight from the X server.
 * expectTitle compares all three and skips the last where titleOnTheDisplay gives none, which is
 * the case on every platform other than xcb.
 */
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "qt_program_fixture.h"
#include "sample_form.h"
#include "x11_replies.h"

// A window with an empty caption shows no title, not even the program's name, which Qt puts
// in its place on X11. Run on X11 (QT_QPA_PLATFORM=xcb), this also reads the title the window
// manager gets.

namespace merkbox::testing {
namespace {

// The window's _NET_WM_NAME, the title a window manager shows; none where there is no X11.
std::optional<QString> titleOnTheDisplay(const QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Both checks are needed, because only the xcb platform has an X connection and a window id to
    // ask about.
    if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    // Asks for up to 1024 four-byte units of the property, typed UTF8_STRING, and passes 0 so the
    // property is not deleted.
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, static_cast<xcb_window_t>(window.winId()),
        internAtom(connection, "_NET_WM_NAME"), internAtom(connection, "UTF8_STRING"), 0, 1024);
    // xcb allocates the reply with malloc, so std::free releases it once the pointer goes out of
    // scope.
    const ReplyPointer<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply) {
        // A missing reply gives a marker string, so the comparison fails visibly instead of being
        // skipped.
        return QString("(no reply)");
    }
    // An unset property comes back with a zero-length value, which reads as an empty title.
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

class QtWindowTitleTest : public QtProgramTest {
  protected:
    void expectTitle(const ui::Form& form, const QString& title) {
        SCOPED_TRACE(form.name());
        QWidget* window = host.windowFor(form);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle().toStdString(), title.toStdString());
        ASSERT_NE(window->windowHandle(), nullptr);
        EXPECT_EQ(window->windowHandle()->title().toStdString(), title.toStdString());
        if (const std::optional<QString> shown = titleOnTheDisplay(*window)) {
            EXPECT_EQ(shown->toStdString(), title.toStdString());
        }
    }
};

TEST_F(QtWindowTitleTest, ThePasswordWindowsHaveNoTitleAndTheOthersKeepTheirs) {
    showEveryWindow();
    for (const ui::Form* form : {static_cast<const ui::Form*>(&windows->startform),
                                 static_cast<const ui::Form*>(&windows->frage),
                                 static_cast<const ui::Form*>(&windows->change)}) {
        expectTitle(*form, "");
    }
    expectTitle(windows->information, "Merkbox");
    // A non-empty caption keeps this check from matching the empty titles of the password windows.
    ASSERT_FALSE(merkbox().caption().empty());
    expectTitle(merkbox(), QString::fromStdString(merkbox().caption()));
}

TEST_F(QtWindowTitleTest, ACaptionEmptiedOrSetWhileShownIsTheTitle) {
    SampleForm form{host, "Erstes"};
    host.show(form, ui::Modality::Modeless);
    expectTitle(form, "Erstes");
    // Setting the caption while the window is shown must reach all three levels, including going
    // back to empty.
    form.setCaption("");
    expectTitle(form, "");
    form.setCaption("Wieder");
    expectTitle(form, "Wieder");
    // The test showed this form itself, so it unloads it itself.
    host.unload(form);
}

}  // namespace
}  // namespace merkbox::testing
