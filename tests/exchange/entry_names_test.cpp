#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "exchange/entry_names.h"
#include "exchange/plain_entry.h"
#include "support/case_name.h"

// The names an import gives its rows: each entry reachable by a name of its own, and nothing
// added twice, from one file or from importing the same file again.

namespace merkbox::testing {
namespace {

using Placement = exchange::EntryNames::Placement;

struct Values {
    std::string name;
    std::string account;
    std::string pin;
};

struct Placed {
    std::string name;
    Placement placement;
    bool operator==(const Placed&) const = default;
};

void PrintTo(const Placed& placed, std::ostream* out) {
    const char* placements[] = {"AlreadyThere", "Added", "Renamed"};
    *out << '"' << placed.name << "\" " << placements[static_cast<int>(placed.placement)];
}

struct PlacingCase {
    std::string name;
    std::vector<Values> stored;
    std::vector<Values> rows;  // in the order of the file
    std::vector<Placed> placed;
};

void PrintTo(const PlacingCase& placing, std::ostream* out) {
    *out << placing.name;
}

std::vector<Placed> placeAll(exchange::EntryNames& names, const std::vector<Values>& rows) {
    std::vector<Placed> placed;
    for (const Values& row : rows) {
        exchange::PlainEntry entry(row.name, row.account, row.pin);
        const Placement placement = names.place(entry);
        placed.push_back({std::string(exchange::viewOf(entry.name)), placement});
    }
    return placed;
}

class EntryNamesTest : public ::testing::TestWithParam<PlacingCase> {};

TEST_P(EntryNamesTest, GiveEachNewRowAFreeName) {
    exchange::EntryNames names;
    for (const Values& entry : GetParam().stored) {
        names.know(entry.name, entry.account, entry.pin);
    }
    EXPECT_EQ(placeAll(names, GetParam().rows), GetParam().placed);
}

// The store after the import holds every row under the name it was given: the same file again
// adds nothing, renamed and numbered rows included.
TEST_P(EntryNamesTest, FindEveryRowAgainAfterTheImport) {
    exchange::EntryNames names;
    for (const Values& entry : GetParam().stored) {
        names.know(entry.name, entry.account, entry.pin);
    }
    ASSERT_EQ(GetParam().rows.size(), GetParam().placed.size());
    for (std::size_t row = 0; row < GetParam().rows.size(); ++row) {
        const Values& values = GetParam().rows[row];
        const Placed& placed = GetParam().placed[row];
        if (placed.placement != Placement::AlreadyThere) {
            names.know(placed.name, values.account, values.pin);
        }
    }
    for (const Placed& again : placeAll(names, GetParam().rows)) {
        EXPECT_EQ(again.placement, Placement::AlreadyThere) << again.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    OneFile, EntryNamesTest,
    ::testing::Values(
        PlacingCase{"EqualNamesTakeTheUserNameThenNumbers",
                    {},
                    {{"Mail", "anna", "1"},
                     {"Mail", "anna", "2"},
                     {"Mail", "anna", "3"},
                     {"Mail", "anna", "4"}},
                    {{"Mail", Placement::Added},
                     {"Mail (anna)", Placement::Renamed},
                     {"Mail (2)", Placement::Renamed},
                     {"Mail (3)", Placement::Renamed}}},
        PlacingCase{"EqualNamesOfSeveralUsers",
                    {},
                    {{"Mail", "anna", "1"}, {"Mail", "bob", "1"}, {"Mail", "carla", "1"}},
                    {{"Mail", Placement::Added},
                     {"Mail (bob)", Placement::Renamed},
                     {"Mail (carla)", Placement::Renamed}}},
        // "Mail ()" and "anna (anna)" would say nothing the name does not.
        PlacingCase{"NoUserNameWhereTheAccountIsEmpty",
                    {},
                    {{"Mail", "", "1"}, {"Mail", "", "2"}},
                    {{"Mail", Placement::Added}, {"Mail (2)", Placement::Renamed}}},
        PlacingCase{"NoUserNameWhereItIsTheName",
                    {},
                    {{"anna", "anna", "1"}, {"anna", "anna", "2"}},
                    {{"anna", Placement::Added}, {"anna (2)", Placement::Renamed}}},
        PlacingCase{"ARowNamedLikeAMadeName",
                    {},
                    {{"Mail", "anna", "1"}, {"Mail", "anna", "2"}, {"Mail (anna)", "bob", "3"}},
                    {{"Mail", Placement::Added},
                     {"Mail (anna)", Placement::Renamed},
                     {"Mail (anna) (bob)", Placement::Renamed}}},
        PlacingCase{"IdenticalRows",
                    {},
                    {{"Mail", "anna", "1"}, {"Mail", "anna", "1"}},
                    {{"Mail", Placement::Added}, {"Mail", Placement::AlreadyThere}}}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    IntoAStore, EntryNamesTest,
    ::testing::Values(
        PlacingCase{"AStoredEntryIsThere",
                    {{"Bank", "DE00 1234", "4711"}},
                    {{"Bank", "DE00 1234", "4711"}},
                    {{"Bank", Placement::AlreadyThere}}},
        PlacingCase{"AStoredNameIsTaken",
                    {{"Bank", "DE00 1234", "4711"}},
                    {{"Bank", "DE00 1234", "0000"}},
                    {{"Bank (DE00 1234)", Placement::Renamed}}},
        PlacingCase{"NumbersPassOverStoredNames",
                    {{"Mail", "x", "1"}, {"Mail (anna)", "y", "2"}, {"Mail (2)", "z", "3"}},
                    {{"Mail", "anna", "4"}},
                    {{"Mail (3)", Placement::Renamed}}},
        PlacingCase{
            "ThereUnderTheNameAnEarlierImportGave",
            {{"Mail", "anna", "1"}, {"Mail (anna)", "anna", "2"}, {"Mail (2)", "anna", "3"}},
            {{"Mail", "anna", "2"}, {"Mail", "anna", "3"}},
            {{"Mail", Placement::AlreadyThere}, {"Mail", Placement::AlreadyThere}}},
        PlacingCase{"AnUnclosedBracketIsNoMadeName",
                    {{"Mail (anna", "anna", "1"}},
                    {{"Mail", "anna", "1"}},
                    {{"Mail", Placement::Added}}},
        PlacingCase{"AMadeNameWithOtherValuesTakesNoRow",
                    {{"Mail (Arbeit)", "work@example.org", "1"}},
                    {{"Mail", "anna", "2"}, {"Mail", "work@example.org", "9"}},
                    {{"Mail", Placement::Added}, {"Mail (work@example.org)", Placement::Renamed}}}),
    CaseName());

// The values stand side by side in one text inside EntryNames: none of them may run into the
// next so that two different entries look alike.
INSTANTIATE_TEST_SUITE_P(
    ValuesThatLookAlike, EntryNamesTest,
    ::testing::Values(PlacingCase{"RunTogether",
                                  {{"Mail", "ab", "c"}},
                                  {{"Mail", "a", "bc"}},
                                  {{"Mail (a)", Placement::Renamed}}},
                      PlacingCase{"UnitSeparator",
                                  {{"Mail", "m\x1fn", "o"}},
                                  {{"Mail", "m", "n\x1fo"}},
                                  {{"Mail (m)", Placement::Renamed}}},
                      PlacingCase{"ZeroBytes",
                                  {{"Mail", std::string("a\0", 2), "b"}},
                                  {{"Mail", "a", std::string("\0b", 2)}},
                                  {{"Mail (a)", Placement::Renamed}}},
                      // Values that end the way a name an earlier import made does.
                      PlacingCase{"BracketsInThePin",
                                  {{"Mail", "u", "p (x)"}},
                                  {{"Mail", "u", "p"}},
                                  {{"Mail (u)", Placement::Renamed}}},
                      PlacingCase{"BracketsAcrossNameAndPin",
                                  {{"Mail (", "u", ")"}},
                                  {{"Mail", "u", ""}},
                                  {{"Mail", Placement::Added}}}),
    CaseName());

}  // namespace
}  // namespace merkbox::testing
