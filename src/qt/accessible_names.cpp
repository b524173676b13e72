#include "accessible_names.h"

#include <QWidget>

#include "conversions.h"
#include "ui/controls.h"

namespace merkbox::qt {

namespace {

// Only the space character, as the program trims everywhere; the tooltips pad with spaces.
QString withoutBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' ')) {
        ++first;
    }
    while (last > first && text.at(last - 1) == QLatin1Char(' ')) {
        --last;
    }
    return text.sliced(first, last - first);
}

}  // namespace

void applyAccessibleName(const ui::Control& control, QWidget& widget) {
    if (control.kind() != ui::ControlKind::Button) {
        return;
    }
    const auto& button = static_cast<const ui::Button&>(control);
    widget.setAccessibleName(button.caption().empty() ? withoutBlanks(toQString(button.toolTip()))
                                                      : QString());
}

}  // namespace merkbox::qt
