#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/form.h"
#include "ui/host.h"

namespace merkbox::testing {

// A host without windows: message boxes are answered from a script, and every message, beep,
// shown form and the end of the program are recorded in order.
class FakeHost : public ui::Host {
  public:
    struct Message {
        std::string text;
        ui::Buttons buttons;
        ui::Icon icon;
        ui::DefaultButton defaultButton;
    };

    FakeHost() = default;
    FakeHost(const FakeHost&) = default;
    // Replacing a host drops its script: check it first with checkEveryAnswerTaken().
    FakeHost& operator=(const FakeHost&) = default;
    ~FakeHost() override { checkEveryAnswerTaken(); }

    // Queues the answer to the next question (a box with Yes and No).
    void answer(ui::Answer answer) { answers_.push_back(answer); }
    // Fails the test for every queued answer that no question took, as when a handler no longer
    // asks, and drops them.
    void checkEveryAnswerTaken();

    void unload(ui::Form& form) override;
    ui::Answer messageBox(const std::string& text, ui::Buttons buttons, ui::Icon icon,
                          ui::DefaultButton defaultButton) override;
    void beep() override;
    // The box being asked, if any, gets No or OK instead of the scripted answer, which it takes
    // all the same.
    void answerOpenQuestionsSafely() override;
    bool acceptsInput(const ui::Form& form) const override;

    bool isShown(const ui::Form& form) const;
    bool isModal(const ui::Form& form) const;

    std::vector<Message> messages;
    // Runs as each message box is asked, before it is answered: a test looks at the windows
    // as the user sees them behind the box.
    std::function<void(const Message&)> onMessage;
    // "message: <text>", "beep", "show: <form>", "show modal: <form>", "unload: <form>", "end".
    std::vector<std::string> log;
    int beeps = 0;

  protected:
    void present(ui::Form& form, ui::Modality modality) override;
    void endProgram() override;

  private:
    std::deque<ui::Answer> answers_;
    int openBoxes_ = 0;
    bool answerSafely_ = false;
    std::vector<const ui::Form*> shown_;
    std::vector<const ui::Form*> modal_;
};

}  // namespace merkbox::testing
