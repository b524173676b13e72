#include "message_box.h"
#include "qt/qt_host.h"

namespace merkbox::qt {

// Rejected, a question answers No and a message OK, as when closed without a button.
void QtHost::answerOpenQuestionsSafely() {
    closeOpenMessageBoxes();
}

void QtHost::lock(const std::function<void()>& lockWindows) {
    dispatch(lockWindows);
    secretClipboard_.clear();
}

}  // namespace merkbox::qt
