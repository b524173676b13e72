#include "weston_scene.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace merkbox::testing {

// weston prints each view on one line and its place on the next, layer by layer from the top:
//   View 0 (role xdg_toplevel, PID 42, surface ID 17, top-level window 'Title' of app, 0x5…):
//           position: (10, 20) -> (310, 220)
std::vector<WestonWindow> westonWindows() {
    QProcess debug;
    debug.start("weston-debug", {"scene-graph"});
    if (!debug.waitForFinished(5000) || debug.exitCode() != 0) {
        return {};
    }
    static const QRegularExpression view(
        R"(^\s*View \d+ \(role [^,]*, PID (\d+), surface ID \d+, top-level window( '(.*)')?( of .*)?, 0x[0-9a-f]+\):$)");
    static const QRegularExpression position(
        R"(^\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)$)");
    std::vector<WestonWindow> windows;
    bool inWindow = false;
    for (const QString& line : QString::fromUtf8(debug.readAllStandardOutput()).split('\n')) {
        if (const QRegularExpressionMatch match = view.match(line); match.hasMatch()) {
            WestonWindow window;
            window.pid = match.captured(1).toLongLong();
            if (match.hasCaptured(2)) {
                window.title = match.captured(3);
            }
            windows.push_back(window);
            inWindow = true;
        } else if (const QRegularExpressionMatch place = position.match(line);
                   inWindow && place.hasMatch()) {
            windows.back().area =
                QRect(QPoint(place.captured(1).toInt(), place.captured(2).toInt()),
                      QPoint(place.captured(3).toInt() - 1, place.captured(4).toInt() - 1));
            inWindow = false;
        } else if (line.trimmed().startsWith("View ")) {
            inWindow = false;
        }
    }
    return windows;
}

}  // namespace merkbox::testing
