#include "support/windows_fixture.h"

#include "support/store_fixture.h"

namespace merkbox::testing {

namespace {

// Decodes one UTF-8 character starting at `at`, moving past it.
int nextCharacter(const std::string& text, std::size_t& at) {
    auto byte = static_cast<unsigned char>(text[at++]);
    int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    int code = extra == 0 ? byte : byte & (0x3F >> extra);
    for (; extra > 0 && at < text.size(); --extra) {
        code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return code;
}

}  // namespace

void WindowsTest::SetUp() {
    TempWorkingDirTest::SetUp();
    windows_ = std::make_unique<WindowSet>(host, testEngine());
    windows_->session.vault().setCostForTests(kTestCost);
}

void WindowsTest::restart(std::unique_ptr<store::Engine> engine,
                          const std::vector<ui::Answer>& answers) {
    windows_.reset();
    host.checkEveryAnswerTaken();
    host = FakeHost();
    for (const ui::Answer answer : answers) {
        host.answer(answer);
    }
    windows_ = std::make_unique<WindowSet>(host, std::move(engine));
    windows_->session.vault().setCostForTests(kTestCost);
    start();
}

void WindowsTest::type(ui::TextBox& box, const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        typeKey(box, nextCharacter(text, at));
    }
}

void WindowsTest::TearDown() {
    windows_.reset();
    TempWorkingDirTest::TearDown();
}

void WindowsTest::start() {
    host.show(windows_->merkbox, ui::Modality::Modeless);
}

}  // namespace merkbox::testing
