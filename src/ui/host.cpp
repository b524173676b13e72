#include "ui/host.h"

#include <vector>

#include "ui/control_error.h"
#include "ui/form.h"

namespace merkbox::ui {

void Host::show(Form& form, Modality modality) {
    if (ended_) {
        throw ProgramEnded{};
    }
    if (!form.loaded()) {
        loading_.push_back(&form);
        try {
            form.load();
        } catch (...) {
            std::erase(loading_, &form);
            throw;
        }
        std::erase(loading_, &form);
        // Form_Load may have ended the program or unloaded the form again.
        if (ended_) {
            throw ProgramEnded{};
        }
        if (!form.loaded()) {
            return;
        }
    }
    present(form, modality);
    if (ended_) {
        throw ProgramEnded{};
    }
}

void Host::end() {
    if (!ended_) {
        ended_ = true;
        endProgram();
    }
    throw ProgramEnded{};
}

}  // namespace merkbox::ui
