#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/plain_entry.h"
#include "support/case_name.h"
#include "support/memory_scan.h"

// What a plain entry leaves in memory when it goes or takes another's values: short values live
// inside the string objects, where freeing memory wipes nothing, long ones in blocks of their own.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERKBOX_PLAIN_ENTRY_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MERKBOX_PLAIN_ENTRY_UNDER_ASAN 1
#endif
#ifndef MERKBOX_PLAIN_ENTRY_UNDER_ASAN
#define MERKBOX_PLAIN_ENTRY_UNDER_ASAN 0
#endif

namespace merkbox::testing {
namespace {

// As long as a text inside a string object can be, and well beyond it.
constexpr std::size_t kShortValue = 15;
constexpr std::size_t kLongValue = 48;

// A value of letters and digits, made up byte by byte and kept masked, so that the test itself
// holds no copy of it.
MaskedText maskedValue(std::uint32_t seed, std::size_t size) {
    static constexpr char kCharacters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1664525U + 1013904223U;
        return state >> 16U;
    };
    MaskedText text;
    for (std::size_t i = 0; i < size; ++i) {
        const auto plain = static_cast<unsigned char>(kCharacters[next() % 62U]);
        const auto key = static_cast<unsigned char>((next() & 0xFFU) | 1U);
        text.key.push_back(key);
        text.masked.push_back(static_cast<unsigned char>(plain ^ key));
    }
    return text;
}

// The part of a value that outlasts what overwrites the start of its place when nobody wipes it:
// the allocator's own pointers in a freed block (16 bytes), the capacity a string object keeps
// where its short text was (8 bytes), or a shorter text written over it.
MaskedText tailOf(const MaskedText& text) {
    const std::size_t from = text.size() > kShortValue ? 16 : 8;
    MaskedText tail;
    tail.masked.assign(text.masked.begin() + static_cast<std::ptrdiff_t>(from), text.masked.end());
    tail.key.assign(text.key.begin() + static_cast<std::ptrdiff_t>(from), text.key.end());
    return tail;
}

void fillIn(secret::SecretString& text, const MaskedText& value) {
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        text.push_back(value.at(i));
    }
}

struct EntryValues {
    MaskedText name;
    MaskedText account;
    MaskedText pin;
};

// A short name and PIN and a long account number.
EntryValues valuesOf(std::uint32_t seed) {
    return {maskedValue(seed, kShortValue), maskedValue(seed + 1, kLongValue),
            maskedValue(seed + 2, kShortValue)};
}

void fillIn(exchange::PlainEntry& entry, const EntryValues& values) {
    fillIn(entry.name, values.name);
    fillIn(entry.account, values.account);
    fillIn(entry.pin, values.pin);
}

// Ends the process: 0 where the memory holds nothing of the values that were to go.
[[noreturn]] void exitOnWhatIsLeft(const EntryValues& gone) {
    bool left = false;
    for (const auto& [field, value] :
         {std::pair{"name", &gone.name}, {"account", &gone.account}, {"PIN", &gone.pin}}) {
        for (const MemoryFinding& finding : findInOwnMemory(tailOf(*value))) {
            std::cerr << "the " << field << "'s old value in " << finding.mapping << ", "
                      << finding.encoding << '\n';
            left = true;
        }
    }
    std::exit(left ? 1 : 0);
}

[[noreturn]] void destroyAndScan() {
    const EntryValues values = valuesOf(11);
    // The entry's place stays in this frame, untouched by the scan's own calls.
    std::optional<exchange::PlainEntry> entry(std::in_place);
    fillIn(*entry, values);
    entry.reset();
    exitOnWhatIsLeft(values);
}

[[noreturn]] void moveOverAndScan() {
    const EntryValues old = valuesOf(21);
    const EntryValues other = valuesOf(31);
    exchange::PlainEntry entry;
    fillIn(entry, old);
    // A long name for the short one, a short account number for the long one, no PIN for the
    // short one: each leaves some of the old value behind unless it is wiped first.
    exchange::PlainEntry replacement;
    fillIn(replacement.name, other.account);
    replacement.account.push_back('1');
    entry = std::move(replacement);
    exitOnWhatIsLeft(old);
}

// While the list lives, each value is there once: the blocks it grew out of, and the entries
// it moved out of them, hold nothing of it, not even what is left once the start is overwritten.
[[noreturn]] void growListAndScan() {
    const EntryValues values = valuesOf(41);
    exchange::PlainEntries entries;
    entries.emplace_back();
    fillIn(entries.front(), values);
    for (int more = 0; more < 20; ++more) {
        entries.emplace_back("Bank", "DE00", "1");
    }
    bool copies = false;
    for (const auto& [field, value] :
         {std::pair{"name", &values.name}, {"account", &values.account}, {"PIN", &values.pin}}) {
        const std::vector<MemoryFinding> findings = findInOwnMemory(tailOf(*value));
        if (findings.size() != 1) {
            std::cerr << "the " << field << " is in memory " << findings.size() << " times\n";
            copies = true;
        }
    }
    std::exit(copies ? 1 : 0);
}

struct WipeCase {
    std::string name;
    void (*run)();
};

void PrintTo(const WipeCase& wipe, std::ostream* out) {
    *out << wipe.name;
}

class PlainEntryWipeTest : public ::testing::TestWithParam<WipeCase> {};

TEST_P(PlainEntryWipeTest, LeavesNoValueBehind) {
#if MERKBOX_PLAIN_ENTRY_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer's shadow memory is too large to scan";
#endif
    // In a process of its own, so that nothing another test did lies in the memory scanned.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(GetParam().run(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainEntryWipeTest,
                         ::testing::Values(WipeCase{"Destroyed", destroyAndScan},
                                           WipeCase{"MovedOver", moveOverAndScan},
                                           WipeCase{"InAListThatGrew", growListAndScan}),
                         CaseName());

}  // namespace
}  // namespace merkbox::testing
