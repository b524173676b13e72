#include "message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include "conversions.h"

namespace merkbox::qt {

namespace {

QMessageBox::Icon qtIcon(ui::Icon icon) {
    switch (icon) {
        case ui::Icon::Exclamation:
            return QMessageBox::Warning;
        case ui::Icon::Question:
            return QMessageBox::Question;
        case ui::Icon::Stop:
            return QMessageBox::Critical;
    }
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
        box.exec();
        return ui::Answer::Ok;
    }
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(defaultButton == ui::DefaultButton::First ? yes : no);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes ? ui::Answer::Yes : ui::Answer::No;
}

}  // namespace merkbox::qt
