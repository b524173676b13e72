#pragma once

#include <string>
#include <vector>

namespace merkbox::ui {

class Form;

enum class Modality { Modeless, Modal };
enum class Buttons { Ok, YesNo };
enum class Icon { Exclamation, Question, Stop };
enum class DefaultButton { First, Second };
enum class Answer { Ok, Yes, No };

// The windowing platform as the forms see it. The program uses the Qt host, the tests a fake
// one that answers message boxes from a script.
class Host {
  public:
    virtual ~Host() = default;

    // Loads the form first if needed (design state, Form_Load). A modal show returns only once
    // the form is unloaded.
    void show(Form& form, Modality modality);
    virtual void unload(Form& form) = 0;

    // A modal message box titled with the application's title "Merkbox".
    virtual Answer messageBox(const std::string& text, Buttons buttons, Icon icon,
                              DefaultButton defaultButton = DefaultButton::First) = 0;
    virtual void beep() = 0;
    // A lock has come while message boxes are open: each of them closes as soon as the handler
    // that asked gets control back, answered by its safe way out, No for a question and OK for a
    // message, so that nothing is saved or deleted on the way.
    virtual void answerOpenQuestionsSafely() = 0;

    // Ends the program at once: no further handler runs, nothing is saved.
    [[noreturn]] void end();
    bool ended() const { return ended_; }

    // Whether a form is free to take input, that is, no modal form lies above it.
    virtual bool acceptsInput(const Form& form) const = 0;

  protected:
    virtual void present(Form& form, Modality modality) = 0;
    virtual void endProgram() = 0;

    // The forms whose Form_Load is running, innermost last. A window shown from there belongs
    // to the form being loaded, which is not on screen yet.
    const std::vector<const Form*>& formsLoading() const { return loading_; }

  private:
    bool ended_ = false;
    std::vector<const Form*> loading_;
};

}  // namespace merkbox::ui
