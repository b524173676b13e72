#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qt/qt_host.h"
#include "support/memory_scan.h"
#include "support/store_fixture.h"
#include "windows/window_set.h"

// What a memory image of the running program holds of the opened values and of the data key,
// before a lock and after it.

#if defined(__SANITIZE_ADDRESS__)
#define MERKBOX_LOCK_SCAN_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERKBOX_LOCK_SCAN_UNDER_ASAN 1
#endif
#endif
#ifndef MERKBOX_LOCK_SCAN_UNDER_ASAN
#define MERKBOX_LOCK_SCAN_UNDER_ASAN 0
#endif

namespace merkbox::testing {
namespace {

// The entry's account number and PIN, masked; see MaskedText.
MaskedText lockedAccount() {
    return MaskedText{{0x3e, 0x12, 0x9a, 0x55, 0x6b, 0x20, 0xc4, 0x71, 0x0f, 0xe3},
                      {0x7a, 0x57, 0xaa, 0x65, 0x4b, 0x11, 0xf6, 0x42, 0x3b, 0xd6}};
}
MaskedText lockedPin() {
    return MaskedText{{0x51, 0x93, 0x2c, 0x7e, 0xa4, 0x08, 0x66, 0xbd},
                      {0x1c, 0xf6, 0x45, 0x1d, 0xcc, 0x6d, 0x0f, 0xd3}};
}

std::string unmasked(const MaskedText& text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        plain.push_back(text.at(i));
    }
    return plain;
}

// The store is written by a process of its own, so that the values in the clear never pass
// through the memory that is scanned.
bool writeLockStore() {
    const pid_t writer = ::fork();
    if (writer == 0) {
        writeStore("Merkbox.mdb", {{"Bank", unmasked(lockedAccount()), unmasked(lockedPin())}});
        ::_exit(0);
    }
    int status = 0;
    return writer > 0 && ::waitpid(writer, &status, 0) == writer && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The data key, masked as it is copied out of the vault.
MaskedText maskedDataKey(const store::Vault& vault) {
    MaskedText key;
    const unsigned char* bytes = vault.key().bytes();
    for (std::size_t i = 0; i < store::kDataKeyBytes; ++i) {
        const auto mask = static_cast<unsigned char>(0x5b + 37 * i);
        key.masked.push_back(static_cast<unsigned char>(bytes[i] ^ mask));
        key.key.push_back(mask);
    }
    return key;
}

// Where the memory holds each of the texts, as "PIN in [heap] (UTF-8); ", and which it holds.
struct Found {
    std::string where;
    std::size_t texts = 0;
};

Found foundIn(const std::vector<std::pair<const char*, const MaskedText*>>& texts) {
    Found found;
    for (const auto& [name, text] : texts) {
        const std::vector<MemoryFinding> findings = findInOwnMemory(*text);
        found.texts += findings.empty() ? 0 : 1;
        for (const MemoryFinding& finding : findings) {
            found.where +=
                std::string(name) + " in " + finding.mapping + " (" + finding.encoding + "); ";
        }
    }
    return found;
}

[[noreturn]] void lockAndScan() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("merkbox-lock-memory-" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    std::filesystem::current_path(folder);
    if (!writeLockStore()) {
        std::exit(2);
    }
    const MaskedText account = lockedAccount();
    const MaskedText pin = lockedPin();
    Found before;
    Found after;
    bool unlocked = false;
    bool kept = false;
    {
        qt::QtHost host;
        host.setMessageBoxAnswerer(
            [](const std::string&, ui::Buttons, ui::Icon) { return ui::Answer::Ok; });
        windows::WindowSet windows(host, testEngine());
        windows.session.vault().setCostForTests(kTestCost);
        host.dispatch([&] { host.show(windows.merkbox, ui::Modality::Modeless); });
        windows.frage.Textpwfrage.setText(kMasterPassword);
        host.dispatch([&] { windows.frage.Command3.click(); });
        unlocked = windows.merkbox.enabled();
        if (unlocked) {
            const MaskedText key = maskedDataKey(windows.session.vault());
            // A new entry being typed is kept through the lock.
            host.dispatch([&] { windows.merkbox.Command4.click(); });
            windows.merkbox.Text1.setText("Neu");
            before = foundIn({{"account", &account}, {"PIN", &pin}, {"key", &key}});
            host.lock([&] { windows.lock(); });
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            after = foundIn({{"account", &account}, {"PIN", &pin}, {"key", &key}});
            kept = windows.merkbox.Text1.text() == "Neu";
        }
        for (ui::Form* form : std::vector<ui::Form*>{&windows.frage, &windows.merkbox}) {
            host.unload(*form);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::fprintf(stderr, "before the lock: %s\nafter the lock: %s\n", before.where.c_str(),
                 after.where.c_str());
    // All three are there before, which shows that the scan finds them; none is after.
    std::exit(unlocked && kept && before.texts == 3 && after.texts == 0 ? 0 : 1);
}

TEST(QtLockMemoryTest, AfterALockNoOpenedValueAndNoDataKeyIsLeft) {
#if MERKBOX_LOCK_SCAN_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks unchanged in its quarantine";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(lockAndScan(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace merkbox::testing
