#pragma once

#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/form.h"

namespace merkbox::testing {

// The names of the controls a shown frame covers, in the order the window declares them.
inline std::vector<std::string> coveredControls(const ui::Form& form) {
    std::vector<std::string> names;
    for (const ui::Control* control : form.controls()) {
        if (control->covered()) {
            names.push_back(control->name());
        }
    }
    return names;
}

}  // namespace merkbox::testing
