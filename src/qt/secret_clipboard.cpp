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
        QObject::connect(&held.timer, &QTimer::timeout, &held.timer, [this, mode] { clear(mode); });
    }
}

SecretClipboard::~SecretClipboard() {
    clear();
}

void SecretClipboard::put(const QString& text, QClipboard::Mode mode) {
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
