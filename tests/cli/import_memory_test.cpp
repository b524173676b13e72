#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "support/command_run.h"
#include "support/memory_scan.h"
#include "support/temp_working_dir.h"

// What an import leaves in memory: the file's rows go through several buffers on their way
// into the store, short values inside string objects among them; none may stay behind.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERKBOX_IMPORT_MEMORY_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define MERKBOX_IMPORT_MEMORY_UNDER_ASAN 1
#endif
#ifndef MERKBOX_IMPORT_MEMORY_UNDER_ASAN
#define MERKBOX_IMPORT_MEMORY_UNDER_ASAN 0
#endif

namespace merkbox::testing {
namespace {

// A PIN short enough to live inside a string object, and an account number; masked, so that
// the test itself keeps no copy.
MaskedText shortPin() {
    return MaskedText{{0x3c, 0x91, 0x5e, 0x07, 0xd2, 0x6b, 0x44, 0xa9},
                      {0x77, 0xe0, 0x69, 0x24, 0xa4, 0x59, 0x1c, 0xc6}};
}
MaskedText account() {
    return MaskedText{{0x92, 0x1f, 0x6d, 0xc8, 0x03, 0x5a, 0xe1, 0x7b, 0x20, 0x4e, 0x99, 0x13},
                      {0xd6, 0x5a, 0x58, 0xf8, 0x23, 0x6b, 0xd3, 0x4b, 0x14, 0x7a, 0xac, 0x27}};
}

void writeText(int descriptor, std::string_view text) {
    if (::write(descriptor, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::exit(4);
    }
}

// Writes each masked byte on its own, so that no buffer of this test holds the value whole.
void writeMasked(int descriptor, const MaskedText& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        volatile char byte = text.at(i);
        const char copy = byte;
        writeText(descriptor, std::string_view(&copy, 1));
        byte = 0;
    }
}

[[noreturn]] void importAndScan() {
    const MaskedText pin = shortPin();
    const MaskedText number = account();
    const int file = ::open("daten.csv", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    writeText(file, "name,url,username,password\n");
    for (const char* name : {"Bank", "Club", "Mail"}) {
        writeText(file, name);
        writeText(file, ",,");
        writeMasked(file, number);
        writeText(file, ",");
        writeMasked(file, pin);
        writeText(file, "\n");
    }
    ::close(file);
    CommandRun run;
    run.passwords = {"Neu12345", "Neu12345"};
    const CommandOutcome outcome = runCommand({"--import", "daten.csv"}, run);
    if (outcome.code != 0) {
        std::fprintf(stderr, "the import failed: %s", outcome.err.c_str());
        std::exit(2);
    }
    std::vector<MemoryFinding> findings = findInOwnMemory(pin);
    for (const MemoryFinding& finding : findInOwnMemory(number)) {
        findings.push_back(finding);
    }
    for (const MemoryFinding& finding : findings) {
        std::fprintf(stderr, "a copy in %s, %s\n", finding.mapping.c_str(),
                     finding.encoding.c_str());
    }
    std::exit(findings.empty() ? 0 : 1);
}

class ImportMemoryTest : public TempWorkingDirTest {};

TEST_F(ImportMemoryTest, NoValueOfTheFileIsLeftInMemory) {
#if MERKBOX_IMPORT_MEMORY_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks unchanged in its quarantine";
#endif
    // In a process of its own, so that nothing another test did lies in the memory scanned.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(importAndScan(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace merkbox::testing
