#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qt/qt_host.h"
#include "support/memory_scan.h"
#include "support/store_fixture.h"
#include "windows/window_set.h"

// What a memory dump of the running program holds of the master password once it has been
// given.

// g++ and clang tell an AddressSanitizer build in different ways.
#if defined(__SANITIZE_ADDRESS__)
#define MERKBOX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERKBOX_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef MERKBOX_ADDRESS_SANITIZER
#define MERKBOX_ADDRESS_SANITIZER 0
#endif

namespace merkbox::testing {
namespace {

// The master password of this test, masked; see MaskedText.
MaskedText masterPassword() {
    return MaskedText{{0x11, 0x62, 0xf3, 0x01, 0x7c, 0xeb, 0x3b, 0xdb, 0x6a, 0x9a, 0x5d, 0xfb},
                      {0x5a, 0x13, 0xc4, 0x77, 0x2e, 0x91, 0x08, 0xb6, 0x3d, 0xe2, 0x64, 0xaf}};
}

// The master password that the password change sets, masked as well.
MaskedText newPassword() {
    return MaskedText{{0x04, 0x96, 0x44, 0x0e, 0xd4, 0x68, 0x7f, 0xe7, 0xc4, 0x7c, 0x2b, 0xaf},
                      {0x53, 0xf3, 0x27, 0x66, 0xa7, 0x0d, 0x13, 0xd3, 0x8a, 0x19, 0x5e, 0x96}};
}

// Types the masked text into the widget key by key, unmasking one character at a time.
void typeMasked(QWidget* widget, const MaskedText& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text.at(i);
        const auto key = static_cast<Qt::Key>(QChar(character).toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(QChar(character)), Qt::NoModifier);
    }
}

class Folder {
  public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "merkbox-memory-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// One run of the program on the real widgets, until its windows are gone again.
class Run {
  public:
    explicit Run(qt::QtHost& host) : host_(host), windows_(host, testEngine()) {
        windows_.session.vault().setCostForTests(kTestCost);
        host_.dispatch([this] { host_.show(windows_.merkbox, ui::Modality::Modeless); });
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() {
        for (ui::Form* form :
             std::vector<ui::Form*>{&windows_.frage, &windows_.startform, &windows_.merkbox}) {
            host_.unload(*form);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void typeAndEnter(const ui::Control& box, const MaskedText& text) {
        QWidget* widget = host_.widgetFor(box);
        widget->setFocus();
        typeMasked(widget, text);
        QTest::keyClick(widget, Qt::Key_Return);
    }

    void click(const ui::Control& control) {
        QTest::mouseClick(host_.widgetFor(control), Qt::LeftButton);
    }

    // Reveals the values in the main window with the password, and masks them again.
    void reveal(const MaskedText& password) {
        click(windows_.merkbox.Check1);
        typeAndEnter(windows_.merkbox.Text7, password);
        click(windows_.merkbox.Check1);
    }

    // Proves the password in the password-change window, which then shows it in its boxes for
    // the new one, and closes the window.
    void proveInPasswordChange(const MaskedText& password) {
        QTimer::singleShot(0, [&] {
            typeAndEnter(windows_.change.Text7, password);
            click(windows_.change.Command1);
        });
        click(windows_.merkbox.Command8);
    }

    // Changes the master password in the password-change window. After the proof both boxes
    // hold the current password; the user selects it and deletes it, types the new one with a
    // mistake and mends it: the undo history keeps every such edit, the deleted text included.
    void changePassword(const MaskedText& password, const MaskedText& replacement) {
        QTimer::singleShot(0, [&] {
            typeAndEnter(windows_.change.Text7, password);
            for (const ui::TextBox* box : {&windows_.change.Text1, &windows_.change.Text2}) {
                QWidget* widget = host_.widgetFor(*box);
                widget->setFocus();
                QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(widget, Qt::Key_Backspace);
            }
            QWidget* first = host_.widgetFor(windows_.change.Text1);
            first->setFocus();
            typeMasked(first, replacement);
            QTest::keyClick(first, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(first, Qt::Key_Backspace);
            typeAndEnter(windows_.change.Text1, replacement);
            typeAndEnter(windows_.change.Text2, replacement);
        });
        click(windows_.merkbox.Command8);
    }

    windows::WindowSet& windows() { return windows_; }

  private:
    qt::QtHost& host_;
    windows::WindowSet windows_;
};

// Creates the master password in the first-start window, starts again, gives it at the prompt,
// for a reveal and in the password-change window, and changes it there; then looks for both the
// old and the new password in this process's memory, whole and spread out at any stride.
// Leaves with 0 when it finds nothing, else names where it found each copy and leaves with 1.
[[noreturn]] void unlockAndScan() {
    std::vector<MemoryFinding> findings;
    bool unlocked = false;
    bool changed = false;
    {
        Folder folder;
        qt::QtHost host;
        host.setMessageBoxAnswerer([](const std::string&, ui::Buttons buttons, ui::Icon) {
            return buttons == ui::Buttons::Ok ? ui::Answer::Ok : ui::Answer::Yes;
        });
        const MaskedText password = masterPassword();
        {
            Run first(host);
            first.typeAndEnter(first.windows().startform.Text1, password);
            first.typeAndEnter(first.windows().startform.Text2, password);
        }
        Run second(host);
        second.typeAndEnter(second.windows().frage.Textpwfrage, password);
        unlocked = second.windows().merkbox.enabled();
        second.reveal(password);
        second.proveInPasswordChange(password);
        const MaskedText replacement = newPassword();
        // Whether the change was stored is told by the record, without the password in the clear.
        const FieldValue before = readPassword("Merkbox.mdb");
        second.changePassword(password, replacement);
        changed = readPassword("Merkbox.mdb") != before;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const MaskedText* secret : {&password, &replacement}) {
            for (const MemoryFinding& finding : findInOwnMemory(*secret)) {
                findings.push_back(finding);
            }
        }
    }
    if (!changed) {
        std::fprintf(stderr, "the password change did not reach the store\n");
        std::exit(3);
    }
    if (!unlocked) {
        std::fprintf(stderr, "the master password did not open the store\n");
        std::exit(2);
    }
    for (const MemoryFinding& finding : findings) {
        std::fprintf(stderr, "a copy in %s, %s\n", finding.mapping.c_str(),
                     finding.encoding.c_str());
    }
    std::exit(findings.empty() ? 0 : 1);
}

TEST(QtMemoryTest, NoCopyOfTheMasterPasswordIsLeftAfterTheUnlock) {
#if MERKBOX_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks unchanged in its quarantine, to catch "
                    "their use, and its shadow memory spans terabytes that the scan would read";
#endif
    // In a process of its own, so that nothing another test did lies in the memory scanned.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(unlockAndScan(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace merkbox::testing
