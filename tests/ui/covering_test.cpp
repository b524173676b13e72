#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/covered_controls.h"
#include "support/fake_host.h"
#include "ui/control_error.h"
#include "ui/controls.h"
#include "ui/covering.h"
#include "ui/form.h"

namespace merkbox::testing {
namespace {

// Two frames over a row of boxes, as the password windows lay them out: Upper lies over the
// boxes of the lower row and over part of Lower, which holds a box of its own.
class LayeredForm : public ui::Form {
  public:
    explicit LayeredForm(ui::Host& host) : ui::Form(host, "Layered") {
        Behind.onClick = [this] { ++behindClicks; };
    }

    ui::Label Caption{*this, "Caption"};
    ui::TextBox Beside{*this, "Beside"};
    ui::TextBox Under{*this, "Under"};
    ui::TextBox Touching{*this, "Touching"};
    ui::Button Behind{*this, "Behind"};
    ui::Frame Lower{*this, "Lower"};
    ui::TextBox InLowerCovered{*this, "InLowerCovered"};
    ui::TextBox InLowerFree{*this, "InLowerFree"};
    ui::Frame Upper{*this, "Upper"};
    ui::TextBox InUpper{*this, "InUpper"};

    int behindClicks = 0;
    bool upperShownByDesign = false;

  protected:
    void design() override {
        Caption.geometry = {1000, 0, 2000, 200};
        Beside.geometry = {0, 300, 900, 300};
        Under.geometry = {1100, 300, 900, 300};
        Touching.geometry = {3000, 300, 900, 300};  // starts where Upper ends
        Behind.geometry = {2000, 700, 500, 300};
        Lower.geometry = {0, 1000, 4000, 2000};
        InLowerCovered.geometry = {1200, 100, 500, 300};
        InLowerCovered.container = &Lower;
        InLowerFree.geometry = {1200, 1500, 500, 300};
        InLowerFree.container = &Lower;
        Upper.geometry = {1000, 0, 2000, 2000};
        Upper.setVisible(upperShownByDesign);
        InUpper.geometry = {100, 100, 500, 300};
        InUpper.container = &Upper;
    }
};

class CoveringTest : public ::testing::Test {
  protected:
    void SetUp() override { host.show(form, ui::Modality::Modeless); }

    std::vector<std::string> covered() const { return coveredControls(form); }

    FakeHost host;
    LayeredForm form{host};
};

TEST_F(CoveringTest, AShownFrameCoversWhatItOverlapsAndHoldsNot) {
    EXPECT_EQ(covered(), std::vector<std::string>{});

    form.Upper.setVisible(true);
    // The part of Lower under Upper is covered box by box; Lower itself stays, and so does what
    // it holds outside Upper. A box that only touches the frame's edge is free.
    EXPECT_EQ(covered(),
              (std::vector<std::string>{"Caption", "Under", "Behind", "InLowerCovered"}));

    form.Upper.setVisible(false);
    EXPECT_EQ(covered(), std::vector<std::string>{});
}

TEST_F(CoveringTest, AFrameInsideAHiddenFrameCoversNothing) {
    form.Upper.container = &form.Lower;
    form.Upper.geometry = {1000, 0, 2000, 900};
    form.Lower.setVisible(false);
    form.Upper.setVisible(true);
    EXPECT_EQ(covered(), std::vector<std::string>{});
    form.Lower.setVisible(true);
    EXPECT_EQ(covered(), std::vector<std::string>{"InLowerCovered"});
}

TEST_F(CoveringTest, FramesLieAboveEveryOtherControlAndLaterFramesAboveEarlierOnes) {
    EXPECT_TRUE(ui::liesAbove(form.Upper, form.Under));
    EXPECT_TRUE(ui::liesAbove(form.Lower, form.Behind));
    EXPECT_TRUE(ui::liesAbove(form.Upper, form.Lower));
    EXPECT_TRUE(ui::liesAbove(form.Upper, form.InLowerFree));
    EXPECT_TRUE(ui::liesAbove(form.InUpper, form.Upper));
    EXPECT_FALSE(ui::liesAbove(form.Lower, form.Upper));
    EXPECT_FALSE(ui::liesAbove(form.Lower, form.InLowerFree));
    EXPECT_TRUE(ui::liesAbove(form.Under, form.Caption));
    EXPECT_EQ(ui::windowGeometry(form.InLowerCovered), (ui::Geometry{1200, 1100, 500, 300}));
}

TEST_F(CoveringTest, ACoveredControlTakesNoInputAndNotTheFocus) {
    form.setFocus(form.Beside);
    form.Upper.setVisible(true);

    form.Behind.click();
    EXPECT_EQ(form.behindClicks, 0);
    EXPECT_FALSE(form.Under.usable());
    // Asking the focus for a covered box leaves it where it was, without a failure.
    form.setFocus(form.Under);
    EXPECT_EQ(form.focus(), &form.Beside);

    form.Upper.setVisible(false);
    form.Behind.click();
    EXPECT_EQ(form.behindClicks, 1);
    form.setFocus(form.Under);
    EXPECT_EQ(form.focus(), &form.Under);
    // A hidden box is another matter: that is a mistake of the program.
    form.Under.setVisible(false);
    EXPECT_THROW(form.setFocus(form.Under), ui::ControlError);
}

TEST_F(CoveringTest, EachLoadCoversAsTheDesignLaysTheFramesOut) {
    form.Upper.setVisible(true);
    host.unload(form);
    host.show(form, ui::Modality::Modeless);
    EXPECT_EQ(covered(), std::vector<std::string>{});

    host.unload(form);
    form.upperShownByDesign = true;
    host.show(form, ui::Modality::Modeless);
    EXPECT_EQ(covered(),
              (std::vector<std::string>{"Caption", "Under", "Behind", "InLowerCovered"}));
}

}  // namespace
}  // namespace merkbox::testing
