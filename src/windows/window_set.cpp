#include "windows/window_set.h"

namespace merkbox::windows {

// The main window only keeps references to the windows declared after it; it opens them once
// they all stand.
WindowSet::WindowSet(ui::Host& host, std::unique_ptr<store::Engine> engine)
    : merkbox(host, std::move(engine), {frage, startform, change, information}),
      frage(host, merkbox),
      startform(host, merkbox),
      change(host, merkbox),
      information(host) {}

}  // namespace merkbox::windows
