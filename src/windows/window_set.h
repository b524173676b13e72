#pragma once

#include <memory>

#include "info_window/merkboxhilfe.h"
#include "main_window/form_merkbox.h"
#include "password/pwform.h"
#include "password/pwfrage.h"
#include "password/pwstartform.h"
#include "store/engine.h"
#include "ui/host.h"

namespace merkbox::windows {

// Every window of the program, each created once and kept for the whole run. The main window
// gets the windows it opens; the password windows get the main window they act on.
class WindowSet {
  public:
    // The engine, with the database key it opens the store with, is the main window's for the
    // whole run.
    WindowSet(ui::Host& host, std::unique_ptr<store::Engine> engine);

    main_window::FormMerkbox merkbox;
    password::pwfrage frage;
    password::pwstartform startform;
    password::pwform change;
    info_window::Merkboxhilfe information;
};

}  // namespace merkbox::windows
