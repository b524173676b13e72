#include <algorithm>
#include <utility>
#include <vector>

#include "control_widgets.h"
#include "conversions.h"
#include "form_view.h"
#include "qt/qt_host.h"
#include "ui/covering.h"

// Building a form's window: the window itself, one widget per control, their stacking and the
// tab order.

namespace merkbox::qt {

namespace {

bool isFocusableKind(ui::ControlKind kind) {
    return kind == ui::ControlKind::TextBox || kind == ui::ControlKind::Button ||
           kind == ui::ControlKind::CheckBox || kind == ui::ControlKind::ComboBox;
}

}  // namespace

void FormView::setUpWindow() {
    const ui::Form& form = *form_;
    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (form.borderStyle == ui::BorderStyle::FixedDialog) {
        flags |= Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    } else {
        flags |= Qt::Window | Qt::WindowMinimizeButtonHint;
    }
    setWindowFlags(flags);
    setFixedSize(std::max(1, pixels(form.clientWidth)), std::max(1, pixels(form.clientHeight)));
    setWindowTitle(toQString(form.caption()));
    if (!form.icon.empty()) {
        setWindowIcon(iconFor(form.icon));
    }
    setEnabled(form.enabled());
    // Set before the controls are built, which take it over unless they name their own.
    applyFont(*this, form.font);
    applyColors(*this, std::nullopt, form.backColor);
}

void FormView::buildControls() {
    for (ui::Control* control : form_->controls()) {
        buildWidget(*control);
    }
}

// A control inside a frame is a child of the frame's widget and placed relative to it, so the
// frame is built first.
QWidget* FormView::buildWidget(ui::Control& control) {
    if (QWidget* built = widgetFor(control)) {
        return built;
    }
    QWidget* parent = this;
    if (control.container != nullptr && &control.container->form() == form_) {
        parent = buildWidget(*control.container);
    }
    QWidget* widget = createControlWidget(control, *parent, host_.secretClipboard());
    widgets_.emplace(&control, widget);
    controls_.emplace(widget, &control);
    connectUserInput(control, *widget);
    return widget;
}

// The widgets lie over each other as the window layer says its controls do (ui/covering.h), so
// that what the window layer takes to be covered is what the user sees covered: raising each in
// that order, lowest first, leaves the last raised on top among its siblings.
void FormView::stackControls() {
    std::vector<ui::Control*> controls = form_->controls();
    std::stable_sort(controls.begin(), controls.end(), [](const auto* a, const auto* b) {
        return ui::stackingLayer(a->kind()) < ui::stackingLayer(b->kind());
    });
    for (ui::Control* control : controls) {
        widgetFor(*control)->raise();
    }
}

// Controls take the focus in the order of their tab index; a control without one, and every
// label, frame, picture, shape and line, takes none.
void FormView::orderTabs() {
    std::vector<std::pair<int, QWidget*>> chain;
    for (ui::Control* control : form_->controls()) {
        QWidget* widget = widgetFor(*control);
        if (control->tabIndex && isFocusableKind(control->kind())) {
            chain.emplace_back(*control->tabIndex, widget);
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
    }
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
    }
}

}  // namespace merkbox::qt
