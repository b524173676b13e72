/*
 * Stands between Qt's accessibility events and the platform. An update handler, installed once,
 * drops the events of the one object a QuietForAccessibility guard names. For line edits that hide
 * their text, it rebuilds insert, remove and update events with "#" in place of each changed
 * character and passes those on. It passes events to the handler found when it was installed or,
 * if there was none, to Qt's own delivery by briefly uninstalling itself. The guard saves and
 * restores the quiet object, so guards nest.
 */
#include "secret_accessibility.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QLineEdit>
#include <QString>

#include "covered_widgets.h"

namespace merkbox::qt {

namespace {

QAccessible::UpdateHandler previousHandler = nullptr;
bool installed = false;
const void* quietObject = nullptr;

void keepSecrets(QAccessibleEvent* event);

void pass(QAccessibleEvent* event) {
    if (previousHandler != nullptr) {
        previousHandler(event);
        return;
    }
    // Without a handler, Qt hands the event to the platform's accessibility bridge.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&keepSecrets);
}

bool hidesItsText(QObject* object) {
    const auto* edit = qobject_cast<const QLineEdit*>(object);
    return edit != nullptr && (edit->echoMode() != QLineEdit::Normal || heldOutOfReach(*edit));
}

QString masked(const QString& text) {
    // The length is kept, so inserting "abc" at position 4 is told as "###" at position 4.
    return QString(text.size(), QLatin1Char('#'));
}

void keepSecrets(QAccessibleEvent* event) {
    if (quietObject != nullptr && event->object() == quietObject) {
        return;
    }
    if (!hidesItsText(event->object())) {
        pass(event);
        return;
    }
    switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
            QAccessibleTextInsertEvent mask(event->object(), insert->changePosition(),
                                            masked(insert->textInserted()));
            pass(&mask);
            return;
        }
        case QAccessible::TextRemoved: {
            const auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
            QAccessibleTextRemoveEvent mask(event->object(), remove->changePosition(),
                                            masked(remove->textRemoved()));
            pass(&mask);
            return;
        }
        case QAccessible::TextUpdated: {
            const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            QAccessibleTextUpdateEvent mask(event->object(), update->changePosition(),
                                            masked(update->textRemoved()),
                                            masked(update->textInserted()));
            pass(&mask);
            return;
        }
        default:
            pass(event);
            return;
    }
}

}  // namespace

// The object that was quiet before is kept so that an inner guard hands quiet back to the outer
// one when it ends; guards must therefore end in the reverse order of their creation.
QuietForAccessibility::QuietForAccessibility(const void* object) : previous_(quietObject) {
    quietObject = object;
}

QuietForAccessibility::~QuietForAccessibility() {
    quietObject = previous_;
}

void keepSecretsFromAccessibility() {
    if (installed) {
        return;
    }
    installed = true;
    previousHandler = QAccessible::installUpdateHandler(&keepSecrets);
}

}  // namespace merkbox::qt
