#include "reliability/committed_store.h"
#include "support/case_name.h"
#include "support/sample_entries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace merkbox::testing {
namespace {

// The harness's verdict is only worth something if it sees a loss when there is one.
const Entry kMailChanged{"Post", "anna@example.org", "neu"};

const Operation kAddClub{Operation::Kind::New, "", kClub};
const Operation kChangeMail{Operation::Kind::Change, "Mail", kMailChanged};
const Operation kDeleteBank{Operation::Kind::Delete, "Bank", {}};

struct CheckCase {
    std::string name;
    // Reported complete after Bank and Mail were stored, then one more begun without its end.
    std::optional<Operation> completed;
    std::optional<Operation> inFlight;
    std::vector<Entry> found;
    std::size_t lost;
    std::size_t unexpected;
    bool reordered;
    bool inFlightLanded;
};

class CommittedStoreTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CommittedStoreTest, JudgesWhatAStartFound) {
    const CheckCase& c = GetParam();
    CommittedStore store("Meister");
    for (const auto& entry : {kBank, kMail}) {
        ASSERT_TRUE(store.begin(Operation{Operation::Kind::New, "", entry}));
        ASSERT_TRUE(store.done());
    }
    if (c.completed) {
        ASSERT_TRUE(store.begin(*c.completed));
        ASSERT_TRUE(store.done());
    }
    if (c.inFlight) {
        ASSERT_TRUE(store.begin(*c.inFlight));
    }
    StoreCheck check = store.check(c.found, "Meister");
    EXPECT_EQ(check.lost, c.lost);
    EXPECT_EQ(check.unexpected, c.unexpected);
    EXPECT_EQ(check.reordered, c.reordered);
    EXPECT_EQ(check.inFlightLanded, c.inFlightLanded);
    EXPECT_EQ(check.inFlight, c.inFlight.has_value());
    // What was found is what the next start is held to.
    EXPECT_EQ(store.entries(), c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommittedStoreTest,
    ::testing::Values(
        CheckCase{"AllThere", kAddClub, std::nullopt, {kBank, kMail, kClub}, 0, 0, false, false},
        CheckCase{
            "InFlightNewNotLanded", std::nullopt, kAddClub, {kBank, kMail}, 0, 0, false, false},
        CheckCase{
            "InFlightNewLanded", std::nullopt, kAddClub, {kBank, kMail, kClub}, 0, 0, false, true},
        CheckCase{"InFlightChangeLanded",
                  std::nullopt,
                  kChangeMail,
                  {kBank, kMailChanged},
                  0,
                  0,
                  false,
                  true},
        CheckCase{"InFlightDeleteLanded", std::nullopt, kDeleteBank, {kMail}, 0, 0, false, true},
        CheckCase{
            "CompletedNewMissing", kAddClub, std::nullopt, {kBank, kMail}, 1, 0, false, false},
        CheckCase{"CompletedChangeHoldsOldValues",
                  kChangeMail,
                  std::nullopt,
                  {kBank, kMail},
                  1,
                  1,
                  false,
                  false},
        CheckCase{"CompletedDeleteStillThere",
                  kDeleteBank,
                  std::nullopt,
                  {kBank, kMail},
                  0,
                  1,
                  false,
                  false},
        CheckCase{"OlderEntryLostBesideAnInFlightOne",
                  std::nullopt,
                  kAddClub,
                  {kMail, kClub},
                  1,
                  0,
                  false,
                  false},
        CheckCase{"ValueAltered",
                  std::nullopt,
                  std::nullopt,
                  {kBank, {"Mail", "anna", "geheim"}},
                  1,
                  1,
                  false,
                  false},
        CheckCase{"Reordered", std::nullopt, std::nullopt, {kMail, kBank}, 0, 0, true, false}),
    CaseName());

// A password change under way at the kill has stored its password with every secret, or nothing;
// a completed one must have stored it.
struct PasswordCase {
    std::string name;
    bool completed;
    std::string openedWith;
    bool wrongPassword;
    bool inFlightLanded;
};

void PrintTo(const PasswordCase& c, std::ostream* out) {
    *out << c.name;
}

class CommittedPasswordTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(CommittedPasswordTest, JudgesThePasswordAStartOpenedWith) {
    const PasswordCase& c = GetParam();
    CommittedStore store("Alt");
    ASSERT_TRUE(store.begin(Operation{Operation::Kind::New, "", kBank}));
    ASSERT_TRUE(store.done());
    ASSERT_TRUE(store.begin(Operation{Operation::Kind::Password, "Neu", {}}));
    if (c.completed) {
        ASSERT_TRUE(store.done());
        EXPECT_EQ(store.passwords(), std::vector<std::string>{"Neu"});
    } else {
        EXPECT_EQ(store.passwords(), (std::vector<std::string>{"Alt", "Neu"}));
    }
    StoreCheck check = store.check({kBank}, c.openedWith);
    EXPECT_EQ(check.wrongPassword, c.wrongPassword);
    EXPECT_EQ(check.inFlightLanded, c.inFlightLanded);
    EXPECT_EQ(check.passed(), !c.wrongPassword);
    EXPECT_EQ(check.lost + check.unexpected, 0u);
    // What opened the store is what the next start tries first.
    EXPECT_EQ(store.passwords(), std::vector<std::string>{c.openedWith});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommittedPasswordTest,
    ::testing::Values(PasswordCase{"InFlightNotLanded", false, "Alt", false, false},
                      PasswordCase{"InFlightLanded", false, "Neu", false, true},
                      PasswordCase{"InFlightNeitherPassword", false, "Anders", true, false},
                      PasswordCase{"CompletedAndStored", true, "Neu", false, false},
                      PasswordCase{"CompletedButTheOldOneOpens", true, "Alt", true, false}),
    CaseName());

TEST(CommittedStoreProtocolTest, RefusesWhatNoChildCanReport) {
    CommittedStore store("Meister");
    EXPECT_FALSE(store.done());
    ASSERT_TRUE(store.begin(kAddClub));
    EXPECT_FALSE(store.begin(kAddClub));
    EXPECT_TRUE(store.done());
    // A change of an entry that was never stored.
    ASSERT_TRUE(store.begin(kChangeMail));
    EXPECT_FALSE(store.done());
}

}  // namespace
}  // namespace merkbox::testing
