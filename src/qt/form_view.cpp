#include "form_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <utility>

#include "blank_title.h"
#include "control_widgets.h"
#include "conversions.h"
#include "key_codes.h"
#include "qt/qt_host.h"
#include "ui/controls.h"

namespace merkbox::qt {

FormView::FormView(QtHost& host, ui::Form& form) : host_(host), form_(&form) {
    setUpWindow();
    buildControls();
    stackControls();
    orderTabs();
    observeForm();
}

FormView::~FormView() {
    form_ = nullptr;
    QObject::disconnect(qApp, nullptr, this, nullptr);
    // The controls' widgets go first, while this window can still tell that it is on its way
    // out and ignores what they report while they die.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

QWidget* FormView::widgetFor(const ui::Control& control) const {
    auto found = widgets_.find(&control);
    return found == widgets_.end() ? nullptr : found->second;
}

void FormView::detach() {
    form_ = nullptr;
}

void FormView::applyFocus() {
    if (form_ == nullptr || form_->focus() == nullptr) {
        return;
    }
    if (QWidget* widget = widgetFor(*form_->focus())) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

void FormView::runHandler(const std::function<void()>& handler) {
    if (form_ != nullptr) {
        host_.dispatch(handler);
    }
}

void FormView::connectUserInput(ui::Control& control, QWidget& widget) {
    switch (control.kind()) {
        case ui::ControlKind::TextBox: {
            auto& box = static_cast<ui::TextBox&>(control);
            widget.installEventFilter(this);
            // textEdited and a blocked textChanged report only what the user changed: typing,
            // deleting, pasting.
            if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
                connect(edit, &QLineEdit::textEdited, this, [this, &box](const QString& text) {
                    runHandler([&] { box.userEdit(toWipedText(text).str()); });
                });
            } else if (auto* area = qobject_cast<QPlainTextEdit*>(&widget)) {
                connect(area, &QPlainTextEdit::textChanged, this, [this, &box, area] {
                    runHandler([&] { box.userEdit(multiLineFromWidget(area->toPlainText())); });
                });
            }
            break;
        }
        case ui::ControlKind::Button: {
            auto& button = static_cast<ui::Button&>(control);
            connect(qobject_cast<QPushButton*>(&widget), &QPushButton::clicked, this,
                    [this, &button] { runHandler([&] { button.click(); }); });
            break;
        }
        case ui::ControlKind::CheckBox: {
            auto& box = static_cast<ui::CheckBox&>(control);
            // A click toggles the box and then reports the click; assistive technology's toggle
            // action (AT-SPI) only toggles it. Either way the control learns the new value once:
            // a value it already holds raises nothing, so the mirroring of the control's value
            // back into the widget does not come round again.
            const auto take = [this, &box, &widget](bool checked) {
                if (box.value() == (checked ? 1 : 0)) {
                    return;
                }
                runHandler([&] { box.setValue(checked ? 1 : 0); });
                // The widget shows what the control holds, whatever the handler did.
                if (form_ != nullptr) {
                    applyControlProperty(box, widget, ui::Property::Value);
                }
            };
            connect(qobject_cast<QCheckBox*>(&widget), &QCheckBox::toggled, this, take);
            connect(qobject_cast<QCheckBox*>(&widget), &QCheckBox::clicked, this,
                    [this, &box, &widget](bool) {
                        if (form_ != nullptr) {
                            applyControlProperty(box, widget, ui::Property::Value);
                        }
                    });
            break;
        }
        case ui::ControlKind::ComboBox: {
            auto& box = static_cast<ui::ComboBox&>(control);
            connect(qobject_cast<QComboBox*>(&widget), &QComboBox::activated, this,
                    [this, &box, &widget](int index) {
                        runHandler([&] { box.userSelect(index); });
                        if (form_ != nullptr) {
                            applyControlProperty(box, widget, ui::Property::ListIndex);
                        }
                    });
            break;
        }
        default:
            break;
    }
}

void FormView::observeForm() {
    for (ui::Control* control : form_->controls()) {
        control->setObserver([this](ui::Control& changed, ui::Property property) {
            QWidget* widget = widgetFor(changed);
            if (widget == nullptr) {
                return;
            }
            if (property == ui::Property::Covered) {
                applyCovering(changed, *widget);
            } else {
                applyControlProperty(changed, *widget, property);
            }
        });
    }
    form_->setObserver(
        [this](ui::Form&, ui::FormProperty property) { applyFormProperty(property); });
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* /*old*/, QWidget* now) { followFocus(now); });
}

// Covering takes effect at once; uncovering once the handler is done, so that the widget only
// ever shows the state the handler left, never one it passed through.
void FormView::applyCovering(ui::Control& control, QWidget& widget) {
    if (control.covered() || !host_.handlerRunning()) {
        applyControlProperty(control, widget, ui::Property::Covered);
    } else {
        uncovered_.push_back(&control);
    }
}

void FormView::uncoverWidgets() {
    for (ui::Control* control : std::exchange(uncovered_, {})) {
        QWidget* widget = widgetFor(*control);
        if (form_ != nullptr && widget != nullptr && !control->covered()) {
            applyControlProperty(*control, *widget, ui::Property::Covered);
        }
    }
}

void FormView::applyFormProperty(ui::FormProperty property) {
    switch (property) {
        case ui::FormProperty::Caption:
            setWindowTitle(toQString(form_->caption()));
            keepTitleBlank(*this);
            break;
        case ui::FormProperty::Enabled:
            setEnabled(form_->enabled());
            break;
        case ui::FormProperty::Focus:
            applyFocus();
            break;
    }
}

void FormView::followFocus(QWidget* now) {
    if (form_ == nullptr || host_.ended() || now == nullptr) {
        return;
    }
    auto found = controls_.find(now);
    if (found == controls_.end()) {
        return;
    }
    ui::Control& control = *found->second;
    // The form refuses the focus for a control it thinks unusable; such a control keeps the
    // widget focus but not the form's.
    if (form_->loaded() && control.usable() && form_->focus() != &control) {
        form_->setFocus(control);
    }
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod) {
        return QWidget::eventFilter(watched, event);
    }
    auto found = controls_.find(watched);
    if (found == controls_.end() || found->second->kind() != ui::ControlKind::TextBox) {
        return QWidget::eventFilter(watched, event);
    }
    auto& box = static_cast<ui::TextBox&>(*found->second);
    if (event->type() == QEvent::KeyPress) {
        std::optional<int> code = keyPressCode(*static_cast<QKeyEvent*>(event));
        return code && !keyPressed(box, *code);
    }
    // A character composed in an input method (a dead key, say) arrives as committed text
    // rather than as a key, and is typed all the same.
    const QString committed = static_cast<QInputMethodEvent*>(event)->commitString();
    for (char32_t character : committed.toUcs4()) {
        if (!keyPressed(box, static_cast<int>(character))) {
            return true;
        }
    }
    return false;
}

// KeyPress runs before the box applies the key. The handler may change the box's text, which
// the observer has already put into the widget, so the key lands on the new text. Returns
// whether the box may still apply the key: not when the handler unloaded the form or ended
// the program.
bool FormView::keyPressed(ui::TextBox& box, int code) {
    runHandler([&] {
        if (box.onKeyPress) {
            box.onKeyPress(code);
        }
    });
    return form_ != nullptr && !host_.ended();
}

bool FormView::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && form_ != nullptr) {
        host_.windowActivated(*form_);
    }
    // The native window exists by now and is not yet on screen.
    if (event->type() == QEvent::Show) {
        keepTitleBlank(*this);
    }
    return QWidget::event(event);
}

void FormView::closeEvent(QCloseEvent* event) {
    // Closing is the form's decision: it unloads itself or ends the program. A disabled window
    // is asked too (the main window behind the password prompt); one behind a modal is not.
    event->ignore();
    if (form_ != nullptr && form_->loaded() && form_->host().acceptsInput(*form_)) {
        ui::Form& form = *form_;
        runHandler([&form] { form.Form_QueryUnload(); });
    }
}

}  // namespace merkbox::qt
