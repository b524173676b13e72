/*
 * Puts text on the system clipboard and the X11 selection, marked with a password-manager hint,
 * and clears each mode after a fixed delay unless something else has replaced it. Each mode has
 * its own held data and single-shot timer: put starts the timer, and its timeout calls clear for
 * that mode. markCopiesOf watches clipboard changes, so that text this program put there by other
 * means, and that isSecret recognises, is put again, marked and timed. The destructor stops
 * watching before it clears.
 */
#include "qt/secret_clipboard.h"

#include <QGuiApplication>

namespace merkbox::qt {

namespace {

constexpr QClipboard::Mode kModes[] = {QClipboard::Clipboard, QClipboard::Selection};

}  // namespace

SecretClipboard::SecretClipboard(std::chrono::milliseconds clearing) : clearing_(clearing) {
    for (QClipboard::Mode mode : kModes) {
        Held& held = heldFor(mode);
        held.timer.setSingleShot(true);
        // The timer is the context object, so the connection ends together with the timer.
        QObject::connect(&held.timer, &QTimer::timeout, &held.timer, [this, mode] { clear(mode); });
    }
}

SecretClipboard::~SecretClipboard() {
    QObject::disconnect(watching_);
    clear();
}

void SecretClipboard::markCopiesOf(std::function<bool(const QString&)> isSecret) {
    QObject::disconnect(watching_);
    watching_ = QObject::connect(
        QGuiApplication::clipboard(), &QClipboard::changed,
        [this, isSecret = std::move(isSecret)](QClipboard::Mode mode) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            // Text another program copied stays its own. Platforms without a shared clipboard
            // report no owner at all; there everything on it is this program's.
            const bool shared = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                                QGuiApplication::platformName() != QLatin1String("minimal");
            const bool ours =
                !shared || (mode == QClipboard::Selection ? clipboard->ownsSelection()
                                                          : clipboard->ownsClipboard());
            const QMimeData* data = clipboard->mimeData(mode);
            // Skipping data that is already marked keeps put's own setMimeData, which emits
            // changed again, from putting the same text over and over.
            if (!ours || data == nullptr || isMarkedSecret(data) || !data->hasText()) {
                return;
            }
            const QString text = data->text();
            if (!text.isEmpty() && isSecret(text)) {
                put(text, mode);
            }
        });
}

void SecretClipboard::put(const QString& text, QClipboard::Mode mode) {
    // On a platform without a selection, a put for the Selection mode does nothing.
    if (text.isEmpty() ||
        (mode == QClipboard::Selection && !QGuiApplication::clipboard()->supportsSelection())) {
        return;
    }
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(kPasswordManagerHint, QByteArrayLiteral("secret"));
    Held& held = heldFor(mode);
    // The clipboard owns the data from here on and deletes it when it is replaced.
    QGuiApplication::clipboard()->setMimeData(data, mode);
    held.data = data;
    // A second put in the same mode restarts the delay from zero.
    held.timer.start(clearing_);
}

void SecretClipboard::clear() {
    for (QClipboard::Mode mode : kModes) {
        clear(mode);
    }
}

bool SecretClipboard::waitingToClear() const {
    return held_[0].timer.isActive() || held_[1].timer.isActive();
}

bool SecretClipboard::isMarkedSecret(const QMimeData* data) {
    return data != nullptr && data->data(kPasswordManagerHint) == QByteArrayLiteral("secret");
}

SecretClipboard::Held& SecretClipboard::heldFor(QClipboard::Mode mode) {
    // Selection uses slot 1; every other mode shares slot 0 with Clipboard.
    return held_[mode == QClipboard::Selection ? 1 : 0];
}

// What another program or another copy has put there since stays.
void SecretClipboard::clear(QClipboard::Mode mode) {
    Held& held = heldFor(mode);
    held.timer.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (held.data != nullptr && clipboard->mimeData(mode) == held.data.data()) {
        clipboard->clear(mode);
    }
    held.data = nullptr;
}

}  // namespace merkbox::qt
