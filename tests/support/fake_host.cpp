/*
 * Plays the windowing host for tests. Each call appends a line to log. Presented forms go into
 * shown_, and modal ones also onto the modal_ stack. Message boxes take their answers from the
 * queue that answer() fills. openBoxes_ is above zero only while onMessage runs, and that is the
 * only time answerOpenQuestionsSafely() arms the one-shot flag that makes the box answer No.
 */
#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace merkbox::testing {

namespace {

void erase(std::vector<const ui::Form*>& forms, const ui::Form& form) {
    // Removes every pointer to the form, though present() never adds one twice.
    forms.erase(std::remove(forms.begin(), forms.end(), &form), forms.end());
}

}  // namespace

void FakeHost::checkEveryAnswerTaken() {
    for (ui::Answer unused : answers_) {
        ADD_FAILURE() << "an answer was queued but no question took it: "
                      << (unused == ui::Answer::Yes ? "Yes" : "No");
    }
    answers_.clear();
}

void FakeHost::present(ui::Form& form, ui::Modality modality) {
    log.push_back((modality == ui::Modality::Modal ? "show modal: " : "show: ") + form.name());
    if (!isShown(form)) {
        shown_.push_back(&form);
    }
    if (modality == ui::Modality::Modal && !isModal(form)) {
        modal_.push_back(&form);
    }
    // Activated on every presentation, also when the form was already shown.
    form.Form_Activate();
}

void FakeHost::unload(ui::Form& form) {
    // A form already unloaded is skipped without a log line.
    if (!form.loaded()) {
        return;
    }
    log.push_back("unload: " + form.name());
    form.markUnloaded();
    erase(shown_, form);
    erase(modal_, form);
}

ui::Answer FakeHost::messageBox(const std::string& text, ui::Buttons buttons, ui::Icon icon,
                                ui::DefaultButton defaultButton) {
    messages.push_back(Message{text, buttons, icon, defaultButton});
    log.push_back("message: " + text);
    if (onMessage) {
        ++openBoxes_;
        onMessage(messages.back());
        --openBoxes_;
    }
    // The flag is cleared by whichever box reads it, so it covers one box only.
    const bool safely = std::exchange(answerSafely_, false);
    // OK-only boxes take no queued answer.
    if (buttons == ui::Buttons::Ok) {
        return ui::Answer::Ok;
    }
    if (safely) {
        // The answer the user was about to give comes too late.
        if (!answers_.empty()) {
            answers_.pop_front();
        }
        return ui::Answer::No;
    }
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected question: " << text;
        return ui::Answer::No;
    }
    ui::Answer next = answers_.front();
    answers_.pop_front();
    return next;
}

void FakeHost::answerOpenQuestionsSafely() {
    // Only the box the test is looking at is open; no other question waits here.
    if (openBoxes_ > 0) {
        answerSafely_ = true;
    }
}

void FakeHost::beep() {
    ++beeps;
    log.push_back("beep");
}

bool FakeHost::acceptsInput(const ui::Form& form) const {
    // Only the most recently made modal form takes input; with none modal, every form does.
    return modal_.empty() || modal_.back() == &form;
}

bool FakeHost::isShown(const ui::Form& form) const {
    return std::find(shown_.begin(), shown_.end(), &form) != shown_.end();
}

bool FakeHost::isModal(const ui::Form& form) const {
    return std::find(modal_.begin(), modal_.end(), &form) != modal_.end();
}

void FakeHost::endProgram() {
    log.push_back("end");
    // Forms are dropped without unload(), so no unload lines are logged.
    shown_.clear();
    modal_.clear();
}

}  // namespace merkbox::testing
