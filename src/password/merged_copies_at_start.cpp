#include "merged_copies_at_start.h"

#include "texts/merged_copies_text.h"

namespace merkbox::password {

void mergeCopiesAtStart(ui::Host& host, session::Session& session, std::string_view password) {
    const session::ConflictCopies copies = session.mergeConflictCopies(password);
    if (copies.empty()) {
        return;
    }
    host.messageBox(texts::mergedCopiesText(copies), ui::Buttons::Ok, ui::Icon::Exclamation);
}

}  // namespace merkbox::password
