#include "main_window/form_merkbox.h"
#include "ui/host.h"

namespace merkbox::main_window {

// The information window stays beside the main window; a second click brings it forward.
void FormMerkbox::Command7_Click() {
    host().show(windows_.Merkboxhilfe, ui::Modality::Modeless);
}

// The password change holds the main window until it is closed.
void FormMerkbox::Command8_Click() {
    host().show(windows_.pwform, ui::Modality::Modal);
}

}  // namespace merkbox::main_window
