/*
 * Checks that the program's pictures reach the Qt widgets of its windows. After SetUp has shown
 * every window, each picture button, each image label and each window icon is drawn and compared
 * pixel for pixel with the same resource drawn directly, at 16 or 32 pixels. A sample form with no
 * picture of its own, and a real message box, must carry the program picture "merkbox".
 */
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "picture_drawing.h"
#include "qt_program_fixture.h"
#include "sample_form.h"
#include "ui/controls.h"

// The pictures in the program's own windows: on the buttons, in the images, as window icons.

namespace merkbox::testing {
namespace {

// Turns a picture name from the form model into the string programPicture takes.
QString qtName(const std::string& picture) {
    return QString::fromStdString(picture);
}

class QtProgramPicturesTest : public QtProgramTest {
  protected:
    // Widgets and window icons exist only once a window is shown, so every test starts with all
    // windows up.
    void SetUp() override { showEveryWindow(); }
};

TEST_F(QtProgramPicturesTest, EveryPictureButtonShowsItsOwnPictureAt16Pixels) {
    for (ui::Form* form : everyWindow()) {
        SCOPED_TRACE(form->name());
        int pictureButtons = 0;
        for (ui::Control* control : form->controls()) {
            if (control->kind() != ui::ControlKind::Button) {
                continue;
            }
            const auto& button = static_cast<const ui::Button&>(*control);
            // A button with an empty picture shows text only and is not counted.
            if (button.picture.empty()) {
                continue;
            }
            SCOPED_TRACE(button.name());
            ++pictureButtons;
            auto* widget = widgetOf<QPushButton>(button);
            ASSERT_NE(widget, nullptr);
            ASSERT_FALSE(widget->icon().isNull());
            EXPECT_EQ(widget->iconSize(), QSize(16, 16));
            // Icons are compared by what they draw, since two separately built QIcon objects
            // cannot be compared directly.
            EXPECT_EQ(drawing(widget->icon()), drawing(programPicture(qtName(button.picture))));
        }
        // Each window must have at least one picture button, so a window whose buttons all lost
        // their pictures fails.
        EXPECT_GT(pictureButtons, 0);
    }
}

TEST_F(QtProgramPicturesTest, TheImagesShowTheProgramPictureAtTheirFullSize) {
    const ui::Picture* images[] = {&windows->merkbox.Image1, &windows->startform.Picture1,
                                   &windows->change.Picture1};
    for (const ui::Picture* image : images) {
        SCOPED_TRACE(image->form().name() + "." + image->name());
        auto* label = widgetOf<QLabel>(*image);
        ASSERT_NE(label, nullptr);
        const QPixmap shown = label->pixmap();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.size(), QSize(32, 32));
        // Converted to the format drawing uses, so the comparison is of pixels and not of pixel
        // formats.
        EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32),
                  drawing(programPicture("merkbox"), QSize(32, 32)));
    }
}

TEST_F(QtProgramPicturesTest, EveryWindowCarriesItsFormsPicture) {
    for (ui::Form* form : everyWindow()) {
        SCOPED_TRACE(form->name());
        ASSERT_FALSE(form->icon.empty());
        QWidget* window = host.windowFor(*form);
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(window->windowIcon().isNull());
        EXPECT_EQ(drawing(window->windowIcon()), drawing(programPicture(qtName(form->icon))));
    }
}

TEST_F(QtHostTest, WindowsWithoutAPictureOfTheirOwnShowTheProgramPicture) {
    SampleForm form{host};
    host.show(form, ui::Modality::Modeless);
    const QImage program = drawing(programPicture("merkbox"));
    EXPECT_EQ(drawing(host.windowFor(form)->windowIcon()), program);

    // The answerer is removed so that a real box opens and its window icon can be read.
    host.setMessageBoxAnswerer(nullptr);
    QImage boxIcon;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        boxIcon = drawing(box->windowIcon());
        // Clicking the only button closes the box and lets messageBox return.
        box->buttons().front()->click();
    });
    host.messageBox("Hallo", ui::Buttons::Ok, ui::Icon::Exclamation);
    EXPECT_EQ(boxIcon, program);
}

}  // namespace
}  // namespace merkbox::testing
