#pragma once

#include <QString>
#include <string>

#include "ui/control.h"

class QWidget;

namespace merkbox::qt {

class SecretClipboard;

// Builds the widget that shows a control as it stands, as a child of parent: its kind's widget,
// geometry, visibility, enabled state, tooltip, font and colours. A box that holds a secret
// copies through the secret clipboard.
QWidget* createControlWidget(const ui::Control& control, QWidget& parent,
                             SecretClipboard& clipboard);

// Brings the widget up to date with one property of its control. The widget's signals stay
// blocked meanwhile, so the change does not come back as a user action.
void applyControlProperty(const ui::Control& control, QWidget& widget, ui::Property property);

// A multi-line box keeps its line breaks as "\r\n"; the widget shows and gives "\n".
QString multiLineForWidget(const std::string& text);
std::string multiLineFromWidget(const QString& text);

}  // namespace merkbox::qt
