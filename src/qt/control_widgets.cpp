#include "control_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <limits>

#include "accessible_names.h"
#include "check_box_style.h"
#include "conversions.h"
#include "covered_widgets.h"
#include "drawn_controls.h"
#include "password_mask.h"
#include "qt/secret_line_edit.h"
#include "ui/controls.h"

namespace merkbox::qt {

namespace {

// The pictures are drawn for 16 × 16; a style's own icon size would blur them.
constexpr QSize kButtonPictureSize(16, 16);

std::optional<QColor> colorOf(const ui::Color& color) {
    return color ? std::optional<QColor>(toQColor(*color)) : std::nullopt;
}

QWidget* createLabel(const ui::Label& label, QWidget& parent) {
    auto* widget = new QLabel(toQString(label.caption()), &parent);
    // Captions are shown as written, never as markup.
    widget->setTextFormat(Qt::PlainText);
    widget->setWordWrap(label.wordWrap);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

// A box that a frame covers is built without its text; see covered_widgets.h.
QWidget* createTextBox(const ui::TextBox& box, QWidget& parent, SecretClipboard& clipboard) {
    const bool withText = !box.covered();
    if (box.multiLine) {
        auto* widget =
            new QPlainTextEdit(withText ? multiLineForWidget(box.text()) : QString(), &parent);
        widget->setReadOnly(box.readOnly);
        if (box.readOnly) {
            // A read-only text can still be selected and copied, from the keyboard too.
            widget->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
        }
        widget->setTabChangesFocus(true);
        widget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        return widget;
    }
    auto* widget = box.secret ? new SecretLineEdit(&parent, clipboard) : new QLineEdit(&parent);
    // QLineEdit limits itself to 32767 characters unless told otherwise.
    widget->setMaxLength(box.maxLength > 0 ? box.maxLength : std::numeric_limits<int>::max());
    if (withText) {
        widget->setText(toQString(box.text()));
    }
    widget->setReadOnly(box.readOnly);
    applyPasswordMask(*widget, box.passwordChar());
    return widget;
}

QWidget* createButton(const ui::Button& button, QWidget& parent) {
    // An ampersand in the caption marks the Alt key mnemonic, as in "&Zurück".
    auto* widget = new QPushButton(toQString(button.caption()), &parent);
    widget->setIcon(iconFor(button.picture));
    widget->setIconSize(kButtonPictureSize);
    widget->setAutoDefault(false);
    return widget;
}

QWidget* createCheckBox(const ui::CheckBox& box, QWidget& parent) {
    auto* widget = new QCheckBox(toQString(box.caption), &parent);
    widget->setChecked(box.value() != 0);
    fitBoxToHeight(*widget);
    return widget;
}

QWidget* createComboBox(const ui::ComboBox& box, QWidget& parent) {
    auto* widget = new QComboBox(&parent);
    widget->setEditable(false);
    applyControlProperty(box, *widget, ui::Property::Items);
    return widget;
}

// A frame paints its own background, so that one lying over other boxes hides them completely.
QWidget* createFrame(const ui::Frame& frame, QWidget& parent) {
    QWidget* widget = nullptr;
    if (!frame.caption.empty()) {
        widget = new QGroupBox(toQString(frame.caption), &parent);
    } else {
        auto* plain = new QFrame(&parent);
        plain->setFrameStyle(QFrame::Box | QFrame::Sunken);
        widget = plain;
    }
    widget->setAutoFillBackground(true);
    return widget;
}

QWidget* createPicture(const ui::Picture& picture, QWidget& parent) {
    auto* widget = new QLabel(&parent);
    // Drawn at the control's own size, so a picture made for 16 pixels stays sharp at 32.
    widget->setPixmap(pixmapFor(picture.picture, pixelRect(picture.geometry).size()));
    widget->setAlignment(Qt::AlignCenter);
    return widget;
}

QWidget* createKindWidget(const ui::Control& control, QWidget& parent, SecretClipboard& clipboard) {
    switch (control.kind()) {
        case ui::ControlKind::Label:
            return createLabel(static_cast<const ui::Label&>(control), parent);
        case ui::ControlKind::TextBox:
            return createTextBox(static_cast<const ui::TextBox&>(control), parent, clipboard);
        case ui::ControlKind::Button:
            return createButton(static_cast<const ui::Button&>(control), parent);
        case ui::ControlKind::CheckBox:
            return createCheckBox(static_cast<const ui::CheckBox&>(control), parent);
        case ui::ControlKind::ComboBox:
            return createComboBox(static_cast<const ui::ComboBox&>(control), parent);
        case ui::ControlKind::Frame:
            return createFrame(static_cast<const ui::Frame&>(control), parent);
        case ui::ControlKind::Picture:
            return createPicture(static_cast<const ui::Picture&>(control), parent);
        case ui::ControlKind::Shape:
            return new ShapeWidget(&parent, colorOf(control.backColor), colorOf(control.foreColor));
        case ui::ControlKind::Line:
            return new LineWidget(&parent, control.geometry, colorOf(control.foreColor));
    }
    return new QWidget(&parent);
}

void applyText(const ui::TextBox& box, QWidget& widget) {
    if (heldOutOfReach(widget)) {
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        QString text = toQString(box.text());
        if (edit->text() != text) {
            setTextWiping(*edit, text);
        }
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(&widget)) {
        QString text = multiLineForWidget(box.text());
        if (area->toPlainText() != text) {
            area->setPlainText(text);
        }
    }
}

void applyItems(const ui::ComboBox& box, QComboBox& widget) {
    const auto& items = box.items();
    // A list grows one item at a time while it is filled; appending keeps a long refill linear.
    if (static_cast<std::size_t>(widget.count()) + 1 == items.size()) {
        widget.addItem(toQString(items.back()));
    } else {
        widget.clear();
        for (const std::string& item : items) {
            widget.addItem(toQString(item));
        }
    }
    widget.setCurrentIndex(box.listIndex());
}

}  // namespace

QWidget* createControlWidget(const ui::Control& control, QWidget& parent,
                             SecretClipboard& clipboard) {
    QWidget* widget = createKindWidget(control, parent, clipboard);
    if (control.kind() != ui::ControlKind::Line) {
        widget->setGeometry(pixelRect(control.geometry));
    }
    widget->setHidden(!control.visible());
    if (control.covered()) {
        holdOutOfReach(*widget);
    }
    widget->setEnabled(control.enabled());
    widget->setToolTip(toQString(control.toolTip()));
    applyAccessibleName(control, *widget);
    applyFont(*widget, control.font);
    if (control.kind() != ui::ControlKind::Shape && control.kind() != ui::ControlKind::Line) {
        applyColors(*widget, control.foreColor, control.backColor);
    }
    return widget;
}

void applyControlProperty(const ui::Control& control, QWidget& widget, ui::Property property) {
    QSignalBlocker blocker(&widget);
    switch (property) {
        case ui::Property::Visible:
            widget.setVisible(control.visible() && !heldOutOfReach(widget));
            break;
        case ui::Property::Enabled:
            widget.setEnabled(control.enabled());
            break;
        case ui::Property::ToolTip:
            widget.setToolTip(toQString(control.toolTip()));
            applyAccessibleName(control, widget);
            break;
        case ui::Property::Caption:
            if (auto* label = qobject_cast<QLabel*>(&widget)) {
                label->setText(toQString(static_cast<const ui::Label&>(control).caption()));
            } else if (auto* button = qobject_cast<QPushButton*>(&widget)) {
                button->setText(toQString(static_cast<const ui::Button&>(control).caption()));
                applyAccessibleName(control, widget);
            }
            break;
        case ui::Property::Text:
            applyText(static_cast<const ui::TextBox&>(control), widget);
            break;
        case ui::Property::PasswordChar:
            if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
                applyPasswordMask(*edit, static_cast<const ui::TextBox&>(control).passwordChar());
            }
            break;
        case ui::Property::Value:
            if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
                box->setChecked(static_cast<const ui::CheckBox&>(control).value() != 0);
            }
            break;
        case ui::Property::Items:
            if (auto* box = qobject_cast<QComboBox*>(&widget)) {
                applyItems(static_cast<const ui::ComboBox&>(control), *box);
            }
            break;
        case ui::Property::ListIndex:
            if (auto* box = qobject_cast<QComboBox*>(&widget)) {
                box->setCurrentIndex(static_cast<const ui::ComboBox&>(control).listIndex());
            }
            break;
        case ui::Property::Covered:
            if (control.covered()) {
                holdOutOfReach(widget);
            } else if (heldOutOfReach(widget)) {
                endHold(widget);
                if (control.kind() == ui::ControlKind::TextBox) {
                    applyText(static_cast<const ui::TextBox&>(control), widget);
                }
                widget.setVisible(control.visible());
            }
            break;
    }
}

QString multiLineForWidget(const std::string& text) {
    return toQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

std::string multiLineFromWidget(const QString& text) {
    return toStdString(QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

}  // namespace merkbox::qt
