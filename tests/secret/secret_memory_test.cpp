#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "secret/secret_memory.h"

// The buffers a secret passed through hold nothing of it afterwards.

namespace merkbox::testing {
namespace {

bool allZero(const char* bytes, std::size_t size) {
    return std::all_of(bytes, bytes + size, [](char byte) { return byte == '\0'; });
}

TEST(SecretMemoryTest, WipeClearsTheWholeBufferNotOnlyTheCurrentText) {
    std::string text(100, 'x');
    text.resize(10);  // the 90 characters after it stay in the buffer
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    secret::wipe(text);
    EXPECT_TRUE(text.empty());
    // The buffer stays the text's, so that what is put there next is wiped with it.
    ASSERT_EQ(text.data(), buffer);
    EXPECT_TRUE(allZero(buffer, capacity));
}

TEST(SecretMemoryTest, ReplacingLeavesNothingOfTheOldTextInItsBuffer) {
    std::string text(64, 's');
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    secret::replaceWiping(text, "kurz");
    EXPECT_EQ(text, "kurz");
    ASSERT_EQ(text.data(), buffer);
    EXPECT_TRUE(allZero(buffer + text.size(), capacity - text.size()));
}

TEST(SecretMemoryTest, AShortTextTakenOverIsWipedWhereItWas) {
    // A short text lives inside the string object; moving copies it and leaves it there.
    std::string typed("geheim");
    const char* inside = typed.data();
    const secret::WipedText copy(std::move(typed));
    EXPECT_EQ(copy.str(), "geheim");
    EXPECT_TRUE(allZero(inside, 6));
}

TEST(SecretMemoryTest, SecretStringKeepsItsTextAcrossGrowingAndIsWipedOnDemand) {
    secret::SecretString text("PIN ");
    for (int i = 0; i < 100; ++i) {
        text += "4711";
    }
    EXPECT_EQ(text.size(), 404U);
    EXPECT_EQ(text.substr(0, 8), "PIN 4711");
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    secret::wipe(text);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(allZero(buffer, capacity));
}

}  // namespace
}  // namespace merkbox::testing
