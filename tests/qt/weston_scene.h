#pragma once

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

// What weston's debug protocol tells of its scene: the windows of its clients, the topmost first,
// with where they lie on its output and the title each client gave. A Wayland client cannot see
// any of this itself; weston-debug prints it when weston runs with --debug.

namespace merkbox::testing {

struct WestonWindow {
    qint64 pid = 0;
    QRect area;                    // the whole surface, decorations drawn by the client included
    std::optional<QString> title;  // none where the client never set one
};

// The top-level windows, topmost first; empty when weston cannot be asked.
std::vector<WestonWindow> westonWindows();

}  // namespace merkbox::testing
