#pragma once

#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>

namespace merkbox::qt {

// Puts secrets on the clipboard so that clipboard managers leave them alone, and takes them
// off again after a while and when the program ends, if the clipboard still holds them then.
// Both the clipboard and the selection that X11 keeps of selected text are looked after.
class SecretClipboard {
  public:
    static constexpr std::chrono::milliseconds kDefaultClearing = std::chrono::seconds(10);
    // Clipboard managers such as KDE's Klipper keep nothing that carries this type with this
    // value.
    static constexpr const char* kPasswordManagerHint = "x-kde-passwordManagerHint";

    explicit SecretClipboard(std::chrono::milliseconds clearing = kDefaultClearing);
    SecretClipboard(const SecretClipboard&) = delete;
    SecretClipboard& operator=(const SecretClipboard&) = delete;
    ~SecretClipboard();

    // How long a secret stays; tests take a short time.
    void setClearing(std::chrono::milliseconds clearing) { clearing_ = clearing; }

    void put(const QString& text, QClipboard::Mode mode);
    // Takes every secret of ours off that is still there.
    void clear();

    // Whether a secret of ours waits for its time to go.
    bool waitingToClear() const;

    // Whether the data carries the hint, as what put() leaves does.
    static bool isMarkedSecret(const QMimeData* data);

    // From now on, plain text that this program puts on the clipboard or the selection by any
    // other way, assistive technology's copy among them, is put there again as a secret if
    // `isSecret` says it is one. Done as the clipboard changes, before the event loop runs
    // again, no other program sees it unmarked.
    void markCopiesOf(std::function<bool(const QString&)> isSecret);

  private:
    struct Held {
        QPointer<QMimeData> data;
        QTimer timer;
    };

    Held& heldFor(QClipboard::Mode mode);
    void clear(QClipboard::Mode mode);

    std::chrono::milliseconds clearing_;
    std::array<Held, 2> held_;
    QMetaObject::Connection watching_;
};

}  // namespace merkbox::qt
