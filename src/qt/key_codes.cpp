#include "key_codes.h"

#include <QKeyEvent>

#include "ui/controls.h"

namespace merkbox::qt {

namespace {

constexpr int kKeyEscape = 27;

}  // namespace

std::optional<int> keyPressCode(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return ui::kKeyEnter;
        case Qt::Key_Backspace:
            return ui::kKeyBackspace;
        case Qt::Key_Escape:
            return kKeyEscape;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Tab moves the focus on; the box never gets it as a character.
            return std::nullopt;
        default:
            break;
    }
    // Ctrl with a letter types that letter's control character (Ctrl+A 1 ... Ctrl+Z 26), also
    // when the box takes the key as a command such as paste or undo. Other Ctrl combinations
    // type nothing.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::ControlModifier) {
        if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
            return event.key() - Qt::Key_A + 1;
        }
        return std::nullopt;
    }
    const QString text = event.text();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QChar first = text.at(0);
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) {
        return static_cast<int>(QChar::surrogateToUcs4(first, text.at(1)));
    }
    if (!first.isPrint() && first.category() != QChar::Other_Format &&
        first.category() != QChar::Other_PrivateUse) {
        return std::nullopt;
    }
    return first.unicode();
}

}  // namespace merkbox::qt
