#pragma once

#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "qt/secret_clipboard.h"
#include "ui/form.h"
#include "ui/host.h"

class QEventLoop;
class QWidget;

namespace merkbox::qt {

class FormView;

// The host of the real program: each shown form gets a window of Qt widgets. Needs a
// QApplication; the forms it shows are destroyed before it. As main() uses it:
//
//     QApplication application(argc, argv);
//     qt::QtHost host;
//     windows::WindowSet windows(host);
//     return host.run(windows.merkbox);
class QtHost final : public ui::Host {
  public:
    QtHost();
    QtHost(const QtHost&) = delete;
    QtHost& operator=(const QtHost&) = delete;
    ~QtHost() override;

    // Loads and shows the first form, then runs the event loop until the program ends or its
    // last window is unloaded. Returns the exit code.
    int run(ui::Form& first);

    void unload(ui::Form& form) override;
    ui::Answer messageBox(const std::string& text, ui::Buttons buttons, ui::Icon icon,
                          ui::DefaultButton defaultButton = ui::DefaultButton::First) override;
    void beep() override;
    void answerOpenQuestionsSafely() override;
    bool acceptsInput(const ui::Form& form) const override;

    // A lock, from the desktop or from idle time: the windows lock as `lockWindows` does, at
    // the event boundary, and a secret of ours still on the clipboard goes.
    void lock(const std::function<void()>& lockWindows);

    // The event boundary: every call from a widget into the forms goes through here. Once the
    // program has ended nothing runs; a failure the handler did not handle is fatal: a run-time
    // error message, then the end of the program. No exception gets past it.
    void dispatch(const std::function<void()>& handler);
    // Whether a handler is running, one waiting in a modal window's loop included.
    bool handlerRunning() const { return handlerDepth_ > 0; }

    // A window became the active one: raises the form's Form_Activate when another form was
    // active before.
    void windowActivated(ui::Form& form);

    // For tests: answers message boxes instead of a user; unset, real boxes are shown.
    using MessageBoxAnswerer =
        std::function<ui::Answer(const std::string& text, ui::Buttons, ui::Icon)>;
    void setMessageBoxAnswerer(MessageBoxAnswerer answerer) { answerer_ = std::move(answerer); }

    // Where the boxes that hold secrets copy to; a secret still there goes when the program ends.
    SecretClipboard& secretClipboard() { return secretClipboard_; }

    // The window of a shown form and the widget of one of its controls, or null.
    QWidget* windowFor(const ui::Form& form) const;
    QWidget* widgetFor(const ui::Control& control) const;

    static constexpr const char* kRunTimeErrorText = "Laufzeitfehler: Das Programm wird beendet.";

  protected:
    void present(ui::Form& form, ui::Modality modality) override;
    void endProgram() override;

  private:
    struct ModalRun {
        const ui::Form* form;
        QEventLoop* loop;
    };
    // A window shown while the form it belongs to is still loading, held back until that form
    // is on screen.
    struct WaitingWindow {
        FormView* view;
        const ui::Form* owner;
    };

    FormView* viewOf(const ui::Form& form) const;
    FormView* ownerFor(const FormView& view) const;
    void place(FormView& view, const FormView* owner) const;
    void bringToFront(FormView& view);
    bool holdBack(FormView& view, ui::Modality modality);
    void showWaitingWindows(const ui::Form* owner);
    void runModal(ui::Form& form);
    void retire(FormView& view);
    void scheduleDeletion(FormView& view);
    FormView* topWindow() const;
    void activateTopWindow();
    void failFatally();
    void afterOutermostHandler();

    std::vector<FormView*> views_;              // shown windows, in the order they were first shown
    std::vector<FormView*> retired_;            // unloaded, to be deleted once no handler runs
    std::vector<QPointer<FormView>> deleting_;  // handed to Qt for deletion
    std::vector<ModalRun> modalRuns_;           // innermost last
    std::vector<WaitingWindow> waiting_;        // in the order they were shown
    const ui::Form* activeForm_ = nullptr;
    int handlerDepth_ = 0;
    bool running_ = false;
    MessageBoxAnswerer answerer_;
    SecretClipboard secretClipboard_;
};

}  // namespace merkbox::qt
