#include "password/rules/password_written_elsewhere.h"

#include "store/store_error.h"
#include "texts/password_written_elsewhere_text.h"

namespace merkbox::password {

bool passwordWrittenElsewhere(const store::StoreError& error) {
    return error.cause() == store::StoreErrorCause::PasswordSetElsewhere ||
           error.cause() == store::StoreErrorCause::PasswordChangedElsewhere;
}

void endIfPasswordWrittenElsewhere(ui::Host& host, const std::function<void()>& write) {
    try {
        write();
    } catch (const store::StoreError& error) {
        if (error.cause() == store::StoreErrorCause::PasswordSetElsewhere) {
            host.messageBox(texts::passwordSetElsewhereText(error.file()), ui::Buttons::Ok,
                            ui::Icon::Stop);
            host.end();
        }
        if (error.cause() == store::StoreErrorCause::PasswordChangedElsewhere) {
            host.messageBox(texts::passwordChangedElsewhereText(error.file()), ui::Buttons::Ok,
                            ui::Icon::Stop);
            host.end();
        }
        throw;
    }
}

}  // namespace merkbox::password
