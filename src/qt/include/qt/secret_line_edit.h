#pragma once

#include <QLineEdit>

class QContextMenuEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace merkbox::qt {

class SecretClipboard;

// The line edit of a box that holds a secret. Whatever leaves it for the clipboard, by the
// copy and cut keys, the context menu or selecting text for X11's selection, goes through the
// secret clipboard; nothing can be dragged out of it. While it is masked nothing can be copied,
// as with any line edit.
class SecretLineEdit : public QLineEdit {
  public:
    SecretLineEdit(QWidget* parent, SecretClipboard& clipboard);

    // Whether the text is part of what any secret box of the program holds.
    static bool anyHolds(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

  private:
    void copySelection();
    void cutSelection();
    void forgetEdits(int lengthBefore);

    SecretClipboard& clipboard_;
};

}  // namespace merkbox::qt
