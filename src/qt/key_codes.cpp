#include "qt/key_codes.h"

#include <QKeyEvent>

#include "ui/controls.h"

namespace merkbox::qt {

std::optional<int> keyPressCode(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return ui::kKeyEnter;
        case Qt::Key_Backspace:
            return ui::kKeyBackspace;
        default:
            break;
    }
    // Ctrl and Ctrl+Shift combinations are commands to the line edit, not characters; this is
    // the rule QLineEdit itself uses before inserting a key's text.
    Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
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
