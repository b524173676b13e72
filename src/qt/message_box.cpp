/*
 * Shows modal message boxes over an owner window and turns the button pressed into the window
 * layer's answer. While runMessageBox waits in exec, the box sits in a shared list of open boxes,
 * so closeOpenMessageBoxes can reject every box still open, nested ones included.
 */
#include "message_box.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

#include "conversions.h"

namespace merkbox::qt {

namespace {

// The boxes open now, innermost last.
std::vector<QPointer<QMessageBox>>& openBoxes() {
    static std::vector<QPointer<QMessageBox>> boxes;
    return boxes;
}

// Keeps a box among the open ones while it runs.
int runOpen(QMessageBox& box) {
    openBoxes().emplace_back(&box);
    const int result = box.exec();
    // Once exec returns, this box and any entry whose box is already gone leave the list; the
    // entries of outer boxes still running stay.
    std::erase_if(openBoxes(),
                  [&](const QPointer<QMessageBox>& open) { return open.isNull() || open == &box; });
    return result;
}

QMessageBox::Icon qtIcon(ui::Icon icon) {
    switch (icon) {
        case ui::Icon::Exclamation:
            return QMessageBox::Warning;
        case ui::Icon::Question:
            return QMessageBox::Question;
        case ui::Icon::Stop:
            return QMessageBox::Critical;
    }
    // Any other icon value shows no icon.
    return QMessageBox::NoIcon;
}

}  // namespace

ui::Answer runMessageBox(QWidget* owner, const std::string& text, ui::Buttons buttons,
                         ui::Icon icon, ui::DefaultButton defaultButton) {
    QMessageBox box(owner);
    box.setWindowTitle(QString::fromUtf8(kApplicationTitle));
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));
    box.setIcon(qtIcon(icon));
    // The button texts are set here rather than left to a translation that may be missing.
    if (buttons == ui::Buttons::Ok) {
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        runOpen(box);
        // Ok is the answer however the box closed, Escape or a reject included.
        return ui::Answer::Ok;
    }
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(defaultButton == ui::DefaultButton::First ? yes : no);
    box.setEscapeButton(no);
    runOpen(box);
    // Escape or a reject leaves no click on yes, so the answer is No.
    return box.clickedButton() == yes ? ui::Answer::Yes : ui::Answer::No;
}

void closeOpenMessageBoxes() {
    for (const QPointer<QMessageBox>& box : openBoxes()) {
        if (box) {
            // Reject ends that box's exec loop; its runOpen then takes it off the list.
            box->reject();
        }
    }
}

}  // namespace merkbox::qt
