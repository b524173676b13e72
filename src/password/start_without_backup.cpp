#include "start_without_backup.h"

#include "texts/backup_problem_text.h"

namespace merkbox::password {

void tellOfStartWithoutBackup(ui::Host& host, session::Session& session) {
    if (const auto missing = session.takeMissingStartBackup()) {
        host.messageBox(texts::startWithoutBackupText(*missing), ui::Buttons::Ok,
                        ui::Icon::Exclamation);
    }
}

}  // namespace merkbox::password
