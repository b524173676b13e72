#include "qt/secret_line_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <limits>

#include "qt/secret_clipboard.h"
#include "secret_accessibility.h"

namespace merkbox::qt {

namespace {

constexpr std::array<QClipboard::Mode, 2> kModes = {QClipboard::Clipboard, QClipboard::Selection};

// What the clipboard held when taken; afterwards, any plain text that has taken its place is put
// there again as a secret. Done before the event loop runs again, no other program sees the
// plain text.
class ClipboardSnapshot {
  public:
    ClipboardSnapshot() {
        for (std::size_t i = 0; i < kModes.size(); ++i) {
            before_[i] = QGuiApplication::clipboard()->mimeData(kModes[i]);
        }
    }

    void markWhatChanged(SecretClipboard& secrets) const {
        for (std::size_t i = 0; i < kModes.size(); ++i) {
            const QMimeData* now = QGuiApplication::clipboard()->mimeData(kModes[i]);
            if (now != nullptr && now != before_[i] && !SecretClipboard::isMarkedSecret(now)) {
                secrets.put(now->text(), kModes[i]);
            }
        }
    }

  private:
    std::array<const QMimeData*, kModes.size()> before_{};
};

// Takes the action off the line edit's own slot, whichever way Qt wired its standard menu;
// whether it was wired to it.
template <typename Slot>
bool unwire(QAction& action, QLineEdit& edit, Slot slot, const char* slotSignature) {
    bool wired = QObject::disconnect(&action, &QAction::triggered, &edit, slot);
    wired = QObject::disconnect(&action, SIGNAL(triggered()), &edit, slotSignature) || wired;
    wired = QObject::disconnect(&action, SIGNAL(triggered(bool)), &edit, slotSignature) || wired;
    return wired;
}

}  // namespace

SecretLineEdit::SecretLineEdit(QWidget* parent, SecretClipboard& clipboard)
    : QLineEdit(parent), clipboard_(clipboard) {
    setDragEnabled(false);
}

bool SecretLineEdit::anyHolds(const QString& text) {
    const auto widgets = QApplication::allWidgets();
    return std::any_of(widgets.begin(), widgets.end(), [&](const QWidget* widget) {
        const auto* box = dynamic_cast<const SecretLineEdit*>(widget);
        return box != nullptr && box->text().contains(text);
    });
}

void SecretLineEdit::copySelection() {
    if (echoMode() == QLineEdit::Normal && hasSelectedText()) {
        clipboard_.put(selectedText(), QClipboard::Clipboard);
    }
}

void SecretLineEdit::cutSelection() {
    if (isReadOnly()) {
        return;
    }
    copySelection();
    // Deleting as the user would tells the box's control of the change.
    del();
}

void SecretLineEdit::keyPressEvent(QKeyEvent* event) {
    const QPointer<SecretLineEdit> self(this);
    const auto lengthBefore = static_cast<int>(text().size());
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
    } else if (event->matches(QKeySequence::Cut)) {
        cutSelection();
        event->accept();
    } else {
        // Some key schemes copy on other keys too, deleting to the end of the line say.
        ClipboardSnapshot snapshot;
        QLineEdit::keyPressEvent(event);
        snapshot.markWhatChanged(clipboard_);
    }
    // A key may have ended the window, and the box with it.
    if (self) {
        forgetEdits(lengthBefore);
    }
}

void SecretLineEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QPointer<SecretLineEdit> self(this);
    const auto lengthBefore = static_cast<int>(text().size());
    QLineEdit::inputMethodEvent(event);
    if (self) {
        forgetEdits(lengthBefore);
    }
}

// Qt keeps every edit of a line edit in an undo history, one character of the text per record,
// for as long as the box lives; setting the text anew empties the history but leaves its records
// in memory. So after each edit the records are written over with edits of a mask character,
// as many as the history can hold by now, and the text is set anew. Nothing of it is seen or
// heard: the box ends as it was, text, cursor and selection.
void SecretLineEdit::forgetEdits(int lengthBefore) {
    if (isReadOnly()) {
        return;
    }
    const QSignalBlocker quiet(this);
    const QuietForAccessibility unheard(this);
    const int cursor = cursorPosition();
    const int selectedFrom = selectionStart();
    const int selected = selectionLength();
    const int longest = maxLength();
    const QString current = text();
    // Each character the edit removed or inserted is one record, and it may add a separator;
    // the records of earlier edits were written over after them.
    const int records = 2 * (lengthBefore + static_cast<int>(current.size())) + 8;
    setMaxLength(std::numeric_limits<int>::max());
    setText(QString());
    insert(QString(records, QLatin1Char('#')));
    setText(current);
    setMaxLength(longest);
    if (selected > 0) {
        setSelection(selectedFrom, selected);
    } else {
        setCursorPosition(cursor);
    }
}

// The standard menu, whose copy and cut do what the keys do.
void SecretLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        if (unwire(*action, *this, &QLineEdit::copy, SLOT(copy()))) {
            connect(action, &QAction::triggered, this, [this] { copySelection(); });
        } else if (unwire(*action, *this, &QLineEdit::cut, SLOT(cut()))) {
            connect(action, &QAction::triggered, this, [this] { cutSelection(); });
        }
    }
    // Should another Qt wire its menu otherwise, what it copies is marked all the same.
    connect(menu, &QMenu::triggered, this,
            [this, snapshot = ClipboardSnapshot(), lengthBefore = static_cast<int>(text().size())] {
                snapshot.markWhatChanged(clipboard_);
                // Pasting, deleting and undoing through the menu are edits too.
                forgetEdits(lengthBefore);
            });
    menu->popup(event->globalPos());
}

// Selecting with the mouse hands the selected text to X11's selection.
void SecretLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    ClipboardSnapshot snapshot;
    QLineEdit::mouseReleaseEvent(event);
    snapshot.markWhatChanged(clipboard_);
}

void SecretLineEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    ClipboardSnapshot snapshot;
    QLineEdit::mouseDoubleClickEvent(event);
    snapshot.markWhatChanged(clipboard_);
}

}  // namespace merkbox::qt
