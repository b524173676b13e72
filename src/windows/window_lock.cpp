#include "windows/window_set.h"

namespace merkbox::windows {

void WindowSet::lock() {
    if (!session.unlocked()) {
        return;
    }
    host_.answerOpenQuestionsSafely();
    // Its boxes, the new password among them, are wiped as it goes.
    host_.unload(change);
    // Before the key goes: an edit's unchanged values are told by comparing with the entry.
    merkbox.forgetOpenedValues();
    session.lock();
    // Each time it asks, the prompt gives its three tries.
    frage.attempts = 0;
    host_.show(frage, ui::Modality::Modeless);
}

}  // namespace merkbox::windows
