#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "qt_program_fixture.h"
#include "sample_form.h"
#include "ui/controls.h"

// What a screen reader learns from the windows, and whether the keyboard reaches them.

namespace merkbox::testing {
namespace {

QAccessibleInterface* accessible(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

QString accessibleName(QWidget* widget) {
    return accessible(widget)->text(QAccessible::Name);
}

bool inTabChain(QWidget* widget) {
    QWidget* window = widget->window();
    for (QWidget* next = window->nextInFocusChain(); next != window;
         next = next->nextInFocusChain()) {
        if (next == widget) {
            return (widget->focusPolicy() & Qt::TabFocus) != 0;
        }
    }
    return false;
}

class QtProgramAccessibilityTest : public QtProgramTest {
  protected:
    void SetUp() override { showEveryWindow(); }
};

TEST_F(QtProgramAccessibilityTest, PictureButtonsAreNamedByTheirTooltipAndReachedByTab) {
    for (ui::Form* form : everyWindow()) {
        SCOPED_TRACE(form->name());
        for (ui::Control* control : form->controls()) {
            if (control->kind() != ui::ControlKind::Button ||
                static_cast<ui::Button&>(*control).picture.empty()) {
                continue;
            }
            SCOPED_TRACE(control->name());
            QWidget* widget = host.widgetFor(*control);
            ASSERT_NE(accessible(widget), nullptr);
            EXPECT_EQ(accessible(widget)->role(), QAccessible::Button);
            EXPECT_EQ(accessibleName(widget), widget->toolTip().trimmed());
            EXPECT_FALSE(accessibleName(widget).isEmpty());
            EXPECT_TRUE(inTabChain(widget));
        }
    }
}

TEST_F(QtProgramAccessibilityTest, NamesLoseOnlyTheBlanksAroundTheTooltip) {
    struct Case {
        const ui::Control& button;
        const char* name;
    };
    const std::vector<Case> cases = {
        {windows->merkbox.Command1, "Programm beenden"},
        {windows->merkbox.Command3, "Eintrag löschen"},
        // Two blanks at the end of this one's tooltip.
        {windows->startform.Command3, "Passwort speichern"},
        {windows->frage.Command3, "Passwort prüfen"},
        {windows->information.Command1, "Fenster schließen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button.form().name() + "." + c.button.name());
        EXPECT_EQ(accessibleName(host.widgetFor(c.button)), QString::fromUtf8(c.name));
    }
}

TEST_F(QtProgramAccessibilityTest, PasswordBoxesAreReportedAsPasswordFields) {
    for (ui::Form* form : everyWindow()) {
        SCOPED_TRACE(form->name());
        for (ui::Control* control : form->controls()) {
            if (control->kind() != ui::ControlKind::TextBox) {
                continue;
            }
            SCOPED_TRACE(control->name());
            const bool masked = !static_cast<ui::TextBox&>(*control).passwordChar().empty();
            QWidget* widget = host.widgetFor(*control);
            ASSERT_NE(accessible(widget), nullptr);
            EXPECT_EQ(accessible(widget)->state().passwordEdit, masked);
            if (masked) {
                EXPECT_TRUE(inTabChain(widget));
            }
        }
    }
}

TEST_F(QtProgramAccessibilityTest, APasswordBoxDoesNotReadItsTextOut) {
    QWidget* box = host.widgetFor(windows->startform.Text1);
    type(box, "geheim");
    ASSERT_EQ(windows->startform.Text1.text(), "geheim");
    QAccessibleInterface* access = accessible(box);
    EXPECT_FALSE(access->text(QAccessible::Value).contains("geheim"));
    ASSERT_NE(access->textInterface(), nullptr);
    EXPECT_FALSE(access->textInterface()->text(0, 6).contains("geheim"));
}

class QtAccessibilityTest : public QtHostTest {
  protected:
    void SetUp() override { host.show(form, ui::Modality::Modeless); }

    QString nameOf(const ui::Control& control) const {
        return accessibleName(host.widgetFor(control));
    }

    SampleForm form{host};
};

TEST_F(QtAccessibilityTest, AButtonWithoutCaptionFollowsItsTooltip) {
    EXPECT_EQ(nameOf(form.Command1), "Programm beenden");
    EXPECT_EQ(nameOf(form.Command9), QString::fromUtf8("Passwort prüfen"));
    form.Command1.setToolTip(" Fenster schließen ");
    EXPECT_EQ(nameOf(form.Command1), QString::fromUtf8("Fenster schließen"));
}

TEST_F(QtAccessibilityTest, AButtonWithACaptionIsNamedByItsCaption) {
    // "&Zurück" keeps its Alt+Z; the name leaves the ampersand out.
    EXPECT_EQ(nameOf(form.Command6), QString::fromUtf8("Zurück"));
    form.Command1.setCaption("&Ende");
    EXPECT_EQ(nameOf(form.Command1), "Ende");
    form.Command1.setCaption("");
    EXPECT_EQ(nameOf(form.Command1), "Programm beenden");
}

TEST_F(QtAccessibilityTest, ShowingAPasswordInPlainTextReportsAnOrdinaryBox) {
    QWidget* box = host.widgetFor(form.Text2);
    EXPECT_TRUE(accessible(box)->state().passwordEdit);
    form.Text2.setPasswordChar("");
    EXPECT_FALSE(accessible(box)->state().passwordEdit);
    form.Text2.setPasswordChar("#");
    EXPECT_TRUE(accessible(box)->state().passwordEdit);
}

}  // namespace
}  // namespace merkbox::testing
