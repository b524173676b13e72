#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store/compaction.h"
#include "support/unlocked_window.h"
#include "windows/window_set.h"

namespace merkbox::testing {
namespace {

// A second Merkbox started in the same folder while the first one runs.
class TwoInstancesTest : public UnlockedWindowTest {
  protected:
    void startSecond() {
        second_ = std::make_unique<WindowSet>(secondHost_);
        second_->merkbox.vault().setCostForTests(kTestCost);
        secondHost_.show(second_->merkbox, ui::Modality::Modeless);
        type(second_->frage.Textpwfrage, kMasterPassword);
        second_->frage.Command3.click();
        ASSERT_TRUE(second_->merkbox.enabled());
    }

    main_window::FormMerkbox& secondWindow() { return second_->merkbox; }

    FakeHost secondHost_;
    std::unique_ptr<WindowSet> second_;
};

TEST_F(TwoInstancesTest, NeitherReplacesTheStoreAndNoEntryIsLost) {
    startWith({{"Bank", "DE00", "4711"}, {"Mail", "anna", "pw"}});
    const std::string before = fileBytes("Merkbox.mdb");
    startSecond();
    // The second start found the store in use and opened it as it was.
    EXPECT_EQ(fileBytes("Merkbox.mdb"), before);

    auto newEntry = [](main_window::FormMerkbox& window, FakeHost& answering, const Entry& entry) {
        window.Command4.click();
        type(window.Text1, *entry.name);
        type(window.Text2, *entry.account);
        type(window.Text3, *entry.pin);
        answering.answer(ui::Answer::Yes);
        window.Command2.click();
    };
    newEntry(merkbox(), host, {"Erster", "1", "11"});
    newEntry(secondWindow(), secondHost_, {"Zweiter", "2", "22"});

    // Each changes an entry the other shows.
    select("Mail");
    merkbox().Command5.click();
    type(merkbox().Text3, "-neu");
    host.answer(ui::Answer::Yes);
    merkbox().Command2.click();
    secondWindow().Combo1.userSelect(0);
    secondWindow().Command5.click();
    type(secondWindow().Text2, "-neu");
    secondHost_.answer(ui::Answer::Yes);
    secondWindow().Command2.click();

    EXPECT_EQ(readEntries("Merkbox.mdb"), (std::vector<Entry>{{"Bank", "DE00-neu", "4711"},
                                                              {"Mail", "anna", "pw-neu"},
                                                              {"Erster", "1", "11"},
                                                              {"Zweiter", "2", "22"}}));
    EXPECT_EQ(filesIn("."), std::vector<std::string>{"Merkbox.mdb"});
}

}  // namespace
}  // namespace merkbox::testing
