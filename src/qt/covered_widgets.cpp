#include "covered_widgets.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVariant>
#include <QWidget>

#include "conversions.h"

namespace merkbox::qt {

namespace {

constexpr const char* kHeldProperty = "merkboxHeldOutOfReach";

}  // namespace

void holdOutOfReach(QWidget& widget) {
    QSignalBlocker blocker(&widget);
    widget.setProperty(kHeldProperty, true);
    widget.hide();
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        setTextWiping(*edit, QString());
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(&widget)) {
        area->clear();
    }
}

void endHold(QWidget& widget) {
    widget.setProperty(kHeldProperty, QVariant());
}

bool heldOutOfReach(const QWidget& widget) {
    return widget.property(kHeldProperty).toBool();
}

}  // namespace merkbox::qt
