/*
 * Checks that each window's controls stand in the relations a table names, measured on the real
 * widgets after every window is shown. placements lists a window, two control names and a
 * relation. holds tests the relation on rectangles mapped into the window's client area. Each
 * failing row becomes a sentence, so one run reports every mismatch together instead of stopping
 * at the first.
 */
#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

#include "qt_program_fixture.h"
#include "support/control_tables.h"

// Where the windows' descriptions place controls by each other rather than by position: which
// lies left of, above or around which, as the user sees the widgets.

namespace merkbox::testing {
namespace {

enum class Relation { LeftOf, Above, Around };

// One row of the table: in window, the control first must stand in relation to the control second.
struct Placement {
    std::string window;
    std::string first;
    Relation relation;
    std::string second;
};

// Gives the words used in the mismatch sentence. The empty string after the switch covers values
// outside the enum.
const char* describe(Relation relation) {
    switch (relation) {
        case Relation::LeftOf:
            return "left of";
        case Relation::Above:
            return "above";
        case Relation::Around:
            return "around";
    }
    return "";
}

// QRect's right() is left + width - 1, so a control at x 0 with width 10 has right() 9. It passes
// LeftOf against a neighbour whose left() is 10, which touches it, but fails against one at 9,
// which overlaps by a pixel. Around uses contains, which also accepts shared edges.
bool holds(const QRect& first, Relation relation, const QRect& second) {
    switch (relation) {
        case Relation::LeftOf:
            return first.right() < second.left();
        case Relation::Above:
            return first.bottom() < second.top();
        case Relation::Around:
            return first.contains(second);
    }
    return false;
}

// Built once on first use and shared by every run of the test.
const std::vector<Placement>& placements() {
    static const std::vector<Placement> table{
        // The frame over the masked columns covers both rows and their headings.
        {"FormMerkbox", "Frame1", Relation::Around, "Label6"},
        {"FormMerkbox", "Frame1", Relation::Around, "Label7"},
        {"FormMerkbox", "Frame1", Relation::Around, "Text5"},
        {"FormMerkbox", "Frame1", Relation::Around, "Text4"},
        {"FormMerkbox", "Frame1", Relation::Around, "Text2"},
        {"FormMerkbox", "Frame1", Relation::Around, "Text3"},
        // The band across the top lies behind the title labels.
        {"FormMerkbox", "Shape1", Relation::Around, "Label1"},
        {"FormMerkbox", "Shape1", Relation::Around, "Label8"},

        {"pwfrage", "Frame1", Relation::LeftOf, "Label1"},
        {"pwfrage", "Frame1", Relation::LeftOf, "Command3"},
        {"pwfrage", "Label2", Relation::Above, "Textpwfrage"},
        {"pwfrage", "Label1", Relation::Above, "Command1"},
        {"pwfrage", "Command3", Relation::LeftOf, "Command1"},

        {"pwstartform", "Label1", Relation::Above, "Frame1"},
        {"pwstartform", "Bezeichnung2", Relation::LeftOf, "Text1"},
        {"pwstartform", "Bezeichnung3", Relation::LeftOf, "Text2"},
        {"pwstartform", "Frame1", Relation::LeftOf, "Command4"},
        {"pwstartform", "Command4", Relation::LeftOf, "Command3"},
        {"pwstartform", "Command3", Relation::LeftOf, "Command1"},
        {"pwstartform", "Picture1", Relation::Above, "Command3"},

        {"pwform", "Frame2", Relation::Above, "Check1"},
        {"pwform", "Shape3", Relation::Around, "Text7"},
        {"pwform", "Shape3", Relation::Around, "Command9"},
        {"pwform", "Shape3", Relation::Around, "Command10"},
        {"pwform", "Bezeichnung2", Relation::LeftOf, "Text1"},
        {"pwform", "Bezeichnung3", Relation::LeftOf, "Text2"},
        {"pwform", "Frame1", Relation::LeftOf, "Command4"},
        {"pwform", "Command4", Relation::LeftOf, "Command3"},
        {"pwform", "Command3", Relation::LeftOf, "Command1"},

        {"Merkboxhilfe", "Label1", Relation::LeftOf, "Label8"},
        {"Merkboxhilfe", "Label1", Relation::Above, "Text1"},
        {"Merkboxhilfe", "Label8", Relation::Above, "Text1"},
        {"Merkboxhilfe", "Text1", Relation::Above, "Command1"},
        {"Merkboxhilfe", "Text1", Relation::Above, "Label2"},
        {"Merkboxhilfe", "Label2", Relation::LeftOf, "Label3"},
    };
    return table;
}

class QtLayoutRelationsTest : public QtProgramTest {
  protected:
    // The widget's rectangle in its window's client area.
    QRect rectOf(const ui::Form& form, const std::string& name) {
        // The table names controls as strings, so the form's own lookup finds the control and the
        // host supplies its widget.
        QWidget* widget = host.widgetFor(*form.findControl(name));
        // Maps the widget's origin into the top-level window, so controls inside frames and
        // controls placed directly on the window are compared in the same coordinates.
        return QRect(widget->mapTo(host.windowFor(form), QPoint(0, 0)), widget->size());
    }
};

TEST_F(QtLayoutRelationsTest, ControlsLieWhereTheWindowsPlaceThem) {
    // Shows every window first, because widgets only have their final geometry once they are
    // shown.
    showEveryWindow();
    std::vector<std::string> mismatches;
    for (const Placement& placement : placements()) {
        ui::Form* form = nullptr;
        // The loop has no break, so if two windows shared a name the last one would be used.
        for (ui::Form* candidate : everyWindow()) {
            if (candidate->name() == placement.window) {
                form = candidate;
            }
        }
        // A window name the program does not have stops the test instead of being reported as a
        // mismatch.
        ASSERT_NE(form, nullptr) << placement.window;
        if (!holds(rectOf(*form, placement.first), placement.relation,
                   rectOf(*form, placement.second))) {
            mismatches.push_back(placement.window + "." + placement.first + " is not " +
                                 describe(placement.relation) + " " + placement.second);
        }
    }
    // Comparing the joined text with "" prints every failed placement in the failure message.
    EXPECT_EQ(joined(mismatches), "");
}

}  // namespace
}  // namespace merkbox::testing
