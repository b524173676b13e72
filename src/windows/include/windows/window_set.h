#pragma once

#include <memory>

#include "info_window/merkboxhilfe.h"
#include "main_window/form_merkbox.h"
#include "password/pwform.h"
#include "password/pwfrage.h"
#include "password/pwstartform.h"
#include "session/session.h"
#include "store/engine.h"
#include "ui/host.h"

namespace merkbox::windows {

// Every window of the program, each created once and kept for the whole run, and the session
// they share. The main window gets the windows it opens; the password windows get the session
// and what they do to the main window once the master password is right.
class WindowSet {
  public:
    // The engine, with the database key it opens the store with, is the session's for the whole
    // run.
    WindowSet(ui::Host& host, std::unique_ptr<store::Engine> engine);

    // Locks the program, whatever it is doing, with no question that could stop it: open
    // questions are answered by their safe way out, the password change closes without a
    // change, the main window forgets every opened value, the vault its data key, and the
    // start-up prompt asks for the master password over the disabled main window. Nothing is
    // done before the first unlock, nor while locked.
    void lock();

    // Declared first: every window reaches the store through it.
    session::Session session;

    main_window::FormMerkbox merkbox;
    password::pwfrage frage;
    password::pwstartform startform;
    password::pwform change;
    info_window::Merkboxhilfe information;

  private:
    ui::Host& host_;
};

}  // namespace merkbox::windows
