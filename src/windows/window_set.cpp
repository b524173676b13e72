#include "windows/window_set.h"

namespace merkbox::windows {

// The main window only keeps references to the windows declared after it; it opens them once
// they all stand.
WindowSet::WindowSet(ui::Host& host, std::unique_ptr<store::Engine> engine)
    : session(std::move(engine)),
      merkbox(host, session, {frage, startform, change, information}),
      frage(host, session, [this] { merkbox.showUnlocked(); }),
      startform(host, session, [this] { merkbox.showUnlocked(); }),
      change(host, session),
      information(host),
      host_(host) {}

}  // namespace merkbox::windows
