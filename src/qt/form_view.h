#pragma once

#include <QWidget>
#include <functional>
#include <unordered_map>
#include <vector>

#include "ui/controls.h"
#include "ui/form.h"

namespace merkbox::qt {

class QtHost;

// The window of one shown form: builds a widget for each of the form's controls and keeps
// widgets and controls in step both ways. Every call into the form goes through the host's
// event boundary.
class FormView : public QWidget {
  public:
    FormView(QtHost& host, ui::Form& form);
    ~FormView() override;

    // The form this window shows; null once the window is on its way out.
    ui::Form* form() const { return form_; }
    QWidget* widgetFor(const ui::Control& control) const;

    // Cuts the window off its form: no handler runs from it again and it no longer mirrors the
    // form. The form's observers are the host's to clear.
    void detach();

    // Gives the keyboard focus to the form's focus control, if it has one.
    void applyFocus();

    // Gives the widgets that a frame no longer covers their text and visibility back. A handler
    // may hide a frame before it masks what lay behind, so this waits until the handler is done.
    void uncoverWidgets();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void setUpWindow();
    QWidget* buildWidget(ui::Control& control);
    void buildControls();
    void stackControls();
    void orderTabs();
    void connectUserInput(ui::Control& control, QWidget& widget);
    void observeForm();
    void applyCovering(ui::Control& control, QWidget& widget);
    void applyFormProperty(ui::FormProperty property);
    void followFocus(QWidget* now);
    bool keyPressed(ui::TextBox& box, int code);
    void runHandler(const std::function<void()>& handler);

    QtHost& host_;
    ui::Form* form_;
    std::unordered_map<const ui::Control*, QWidget*> widgets_;
    std::unordered_map<const QObject*, ui::Control*> controls_;
    std::vector<ui::Control*> uncovered_;  // waiting for the handler to end
};

}  // namespace merkbox::qt
