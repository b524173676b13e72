#pragma once

#include "info_window/merkboxhilfe.h"
#include "main_window/form_merkbox.h"
#include "password/pwform.h"
#include "password/pwfrage.h"
#include "password/pwstartform.h"
#include "ui/host.h"

namespace merkbox::app {

// Every window of the program, each created once and kept for the whole run, so that the
// windows can reach one another.
class WindowSet {
  public:
    explicit WindowSet(ui::Host& host)
        : merkbox(host, *this),
          frage(host, *this),
          startform(host, *this),
          change(host, *this),
          information(host) {}

    main_window::FormMerkbox merkbox;
    password::pwfrage frage;
    password::pwstartform startform;
    password::pwform change;
    info_window::Merkboxhilfe information;
};

}  // namespace merkbox::app
