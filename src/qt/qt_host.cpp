#include "qt/qt_host.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "conversions.h"
#include "form_view.h"
#include "message_box.h"
#include "qt/secret_line_edit.h"
#include "secret/secret_memory.h"
#include "secret_accessibility.h"
#include "transient_window.h"
#include "ui/control_error.h"

namespace merkbox::qt {

QtHost::QtHost() {
    // The host decides when the program ends; the last message box closing must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Windows without a picture of their own, message boxes included, show the program's.
    QApplication::setWindowIcon(iconFor("merkbox"));
    keepSecretsFromAccessibility();
    secretClipboard_.markCopiesOf(
        [](const QString& text) { return SecretLineEdit::anyHolds(text); });
}

QtHost::~QtHost() {
    // The forms are gone by now: the windows are deleted without a word to them.
    for (FormView* view : views_) {
        view->detach();
        delete view;
    }
    for (FormView* view : retired_) {
        delete view;
    }
    for (const QPointer<FormView>& view : deleting_) {
        delete view.data();
    }
}

int QtHost::run(ui::Form& first) {
    running_ = true;
    dispatch([&] { show(first, ui::Modality::Modeless); });
    int code = 0;
    if (!ended() && !views_.empty()) {
        code = QApplication::exec();
    }
    running_ = false;
    return code;
}

void QtHost::present(ui::Form& form, ui::Modality modality) {
    FormView* view = viewOf(form);
    const bool firstShow = view == nullptr;
    if (firstShow) {
        view = new FormView(*this, form);
        views_.push_back(view);
    }
    if (holdBack(*view, modality)) {
        return;
    }
    const bool alreadyModal = std::any_of(modalRuns_.begin(), modalRuns_.end(),
                                          [&](const ModalRun& run) { return run.form == &form; });
    const bool modal = modality == ui::Modality::Modal && !alreadyModal;
    FormView* owner = ownerFor(*view);
    if (modal) {
        // Qt applies a window's modality as it is shown.
        view->hide();
        view->setWindowModality(Qt::ApplicationModal);
    }
    // A window over one that takes no input meanwhile stays in front of it, also when the user
    // clicks the one behind.
    if (owner != nullptr && (modal || !owner->form()->enabled())) {
        keepAbove(*view, *owner);
    }
    if (firstShow) {
        place(*view, owner);
    }
    bringToFront(*view);
    showWaitingWindows(&form);
    if (modal) {
        runModal(form);
    }
}

// A window shown from the Form_Load of a form not yet on screen (the password prompt from the
// main window's) waits for that form: shown first, it would lie below the main window and lose
// the keyboard to it where the program cannot raise windows itself (Wayland). Shown after it, as
// its transient window, it is mapped last, above it, and gets the keyboard.
bool QtHost::holdBack(FormView& view, ui::Modality modality) {
    const auto waiting =
        std::find_if(waiting_.begin(), waiting_.end(),
                     [&](const WaitingWindow& held) { return held.view == &view; });
    if (modality == ui::Modality::Modal) {
        // A modal window runs its own loop now; it cannot wait.
        if (waiting != waiting_.end()) {
            waiting_.erase(waiting);
        }
        return false;
    }
    if (waiting != waiting_.end()) {
        return true;
    }
    if (view.isVisible()) {
        return false;
    }
    const std::vector<const ui::Form*>& loading = formsLoading();
    for (auto it = loading.rbegin(); it != loading.rend(); ++it) {
        const FormView* ownerView = viewOf(**it);
        if (*it != view.form() && (ownerView == nullptr || !ownerView->isVisible())) {
            waiting_.push_back(WaitingWindow{&view, *it});
            return true;
        }
    }
    return false;
}

// Shows the windows held back for this owner above it; for none, every window still held back.
void QtHost::showWaitingWindows(const ui::Form* owner) {
    std::vector<WaitingWindow> due;
    std::erase_if(waiting_, [&](const WaitingWindow& held) {
        if (owner != nullptr && held.owner != owner) {
            return false;
        }
        due.push_back(held);
        return true;
    });
    FormView* ownerView = owner == nullptr ? nullptr : viewOf(*owner);
    for (const WaitingWindow& held : due) {
        if (ownerView != nullptr) {
            keepAbove(*held.view, *ownerView);
        }
        place(*held.view, ownerView);
        bringToFront(*held.view);
    }
}

void QtHost::unload(ui::Form& form) {
    if (!form.loaded()) {
        return;
    }
    form.markUnloaded();
    for (const ModalRun& run : modalRuns_) {
        if (run.form == &form) {
            run.loop->quit();
        }
    }
    std::erase_if(modalRuns_, [&](const ModalRun& run) { return run.form == &form; });
    if (activeForm_ == &form) {
        activeForm_ = nullptr;
    }
    if (FormView* view = viewOf(form)) {
        std::erase_if(waiting_, [&](const WaitingWindow& held) { return held.view == view; });
        const bool wasActive = view->isActiveWindow();
        std::erase(views_, view);
        retire(*view);
        if (wasActive) {
            activateTopWindow();
        }
    }
}

ui::Answer QtHost::messageBox(const std::string& text, ui::Buttons buttons, ui::Icon icon,
                              ui::DefaultButton defaultButton) {
    if (ended()) {
        throw ui::ProgramEnded{};
    }
    if (answerer_) {
        return answerer_(text, buttons, icon);
    }
    QPointer<QWidget> asking = QApplication::activeWindow();
    // The box belongs to the window that takes input, so that the desktop keeps it above that
    // window from its first moment on; on Wayland nothing else does.
    // A disabled owner would disable the box with it.
    QWidget* owner = topWindow();
    if (owner == nullptr && asking && asking->isEnabled()) {
        owner = asking;
    }
    ui::Answer answer = runMessageBox(owner, text, buttons, icon, defaultButton);
    if (ended()) {
        throw ui::ProgramEnded{};
    }
    // The window that asked gets the keyboard back.
    if (asking && std::find(views_.begin(), views_.end(), asking.data()) != views_.end()) {
        asking->activateWindow();
    }
    return answer;
}

void QtHost::beep() {
    QApplication::beep();
}

bool QtHost::acceptsInput(const ui::Form& form) const {
    return modalRuns_.empty() || modalRuns_.back().form == &form;
}

void QtHost::dispatch(const std::function<void()>& handler) {
    if (ended()) {
        return;
    }
    ++handlerDepth_;
    try {
        handler();
    } catch (const ui::ProgramEnded&) {
        // The handler ended the program; everything is shut already.
    } catch (...) {
        // A failure no error mode handled: store errors, control misuse, anything else.
        failFatally();
    }
    --handlerDepth_;
    // What the handler's functions kept on the stack, a password typed or checked among it,
    // goes with them.
    secret::scrubStack();
    for (FormView* view : views_) {
        view->uncoverWidgets();
    }
    if (handlerDepth_ == 0) {
        afterOutermostHandler();
    }
}

void QtHost::windowActivated(ui::Form& form) {
    // Coming back from another program or a message box is no new activation, and a disabled
    // window is not one the user can activate.
    if (!form.enabled()) {
        // The window manager activates a disabled window that is clicked; the keys belong to
        // the window that takes input. Qt sees to that itself while a modal window is open.
        if (QApplication::activeModalWidget() == nullptr) {
            activateTopWindow();
        }
        return;
    }
    if (&form == activeForm_) {
        return;
    }
    activeForm_ = &form;
    dispatch([&form] { form.Form_Activate(); });
}

QWidget* QtHost::windowFor(const ui::Form& form) const {
    return viewOf(form);
}

QWidget* QtHost::widgetFor(const ui::Control& control) const {
    FormView* view = viewOf(control.form());
    return view == nullptr ? nullptr : view->widgetFor(control);
}

void QtHost::endProgram() {
    for (FormView* view : std::exchange(views_, {})) {
        if (ui::Form* form = view->form()) {
            form->markUnloaded();
        }
        retire(*view);
    }
    for (const ModalRun& run : modalRuns_) {
        run.loop->quit();
    }
    modalRuns_.clear();
    waiting_.clear();
    activeForm_ = nullptr;
    secretClipboard_.clear();
    // Leaves every event loop of the thread, message boxes' included.
    QCoreApplication::exit(0);
}

FormView* QtHost::viewOf(const ui::Form& form) const {
    auto found = std::find_if(views_.begin(), views_.end(),
                              [&](const FormView* view) { return view->form() == &form; });
    return found == views_.end() ? nullptr : *found;
}

// The window a new one belongs to: the active one of ours, else the one shown last.
FormView* QtHost::ownerFor(const FormView& view) const {
    QWidget* active = QApplication::activeWindow();
    for (FormView* candidate : views_) {
        if (candidate == active && candidate != &view) {
            return candidate;
        }
    }
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
        if (*it != &view && (*it)->isVisible()) {
            return *it;
        }
    }
    return nullptr;
}

void QtHost::place(FormView& view, const FormView* owner) const {
    QRect area;
    if (view.form()->startPosition == ui::StartPosition::CenterOwner && owner != nullptr) {
        area = owner->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    // The window's frame is known only once it is shown; one of ours already shown has the same.
    QSize frameExtra(0, 0);
    for (const FormView* shown : views_) {
        if (shown != &view && shown->isVisible()) {
            frameExtra = shown->frameGeometry().size() - shown->size();
            break;
        }
    }
    QRect frame(QPoint(0, 0), view.size() + frameExtra);
    frame.moveCenter(area.center());
    view.move(frame.topLeft());
}

void QtHost::bringToFront(FormView& view) {
    view.show();
    view.applyFocus();
    if (view.form()->enabled()) {
        view.raise();
        view.activateWindow();
        return;
    }
    // A disabled window takes no input; the window that does stays in front of it, as the
    // password prompt does over the main window while the program starts.
    if (FormView* top = topWindow(); top != nullptr && top != &view) {
        keepAbove(*top, view);
    }
    activateTopWindow();
}

void QtHost::runModal(ui::Form& form) {
    QEventLoop loop;
    modalRuns_.push_back(ModalRun{&form, &loop});
    loop.exec();
    std::erase_if(modalRuns_, [&](const ModalRun& run) { return run.loop == &loop; });
}

void QtHost::retire(FormView& view) {
    view.detach();
    letGo(view);
    view.hide();
    // A form unloaded inside one of its own handlers still has that handler, and Qt's code
    // around it, on the stack: its window is deleted only once every handler has returned.
    if (handlerDepth_ > 0) {
        retired_.push_back(&view);
    } else {
        scheduleDeletion(view);
    }
}

void QtHost::scheduleDeletion(FormView& view) {
    std::erase_if(deleting_, [](const QPointer<FormView>& gone) { return gone.isNull(); });
    deleting_.emplace_back(&view);
    view.deleteLater();
}

// The window that takes input: the innermost modal one, else the enabled one shown last.
FormView* QtHost::topWindow() const {
    FormView* top = modalRuns_.empty() ? nullptr : viewOf(*modalRuns_.back().form);
    for (auto it = views_.rbegin(); top == nullptr && it != views_.rend(); ++it) {
        if ((*it)->isVisible() && (*it)->form()->enabled()) {
            top = *it;
        }
    }
    return top;
}

// Brings the window that takes input to the front.
void QtHost::activateTopWindow() {
    if (FormView* top = topWindow()) {
        top->raise();
        top->activateWindow();
    }
}

void QtHost::failFatally() {
    if (ended()) {
        return;
    }
    // The message stays general: the failure's own text is for developers, not users.
    try {
        messageBox(kRunTimeErrorText, ui::Buttons::Ok, ui::Icon::Stop);
    } catch (...) {
        // The end follows whatever became of the message.
    }
    try {
        end();
    } catch (const ui::ProgramEnded&) {
        // Expected: end() always leaves this way.
    }
}

void QtHost::afterOutermostHandler() {
    for (FormView* view : std::exchange(retired_, {})) {
        scheduleDeletion(*view);
    }
    // The form they waited for never came on screen; they come without it.
    showWaitingWindows(nullptr);
    if (running_ && views_.empty() && !ended()) {
        // The last window has been unloaded: the program is done.
        QCoreApplication::exit(0);
    }
}

}  // namespace merkbox::qt
