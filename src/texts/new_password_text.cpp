#include "texts/new_password_text.h"

namespace merkbox::texts {

std::string_view newPasswordText(session::NewPasswordProblem problem) {
    using session::NewPasswordProblem;
    switch (problem) {
        case NewPasswordProblem::None:
            return {};
        case NewPasswordProblem::NoneTyped:
            return kNoPasswordTyped;
        case NewPasswordProblem::Sentinel:
            return kSentinelRefused;
        case NewPasswordProblem::TypeItTwice:
            return kTypeItTwice;
        case NewPasswordProblem::NotIdentical:
            return kNotIdentical;
        case NewPasswordProblem::NotText:
            return kNotText;
        case NewPasswordProblem::TooLong:
            return kTooLong;
    }
    return {};
}

}  // namespace merkbox::texts
