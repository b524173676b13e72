#include "password_mask.h"

#include <QLineEdit>
#include <QProxyStyle>

#include "conversions.h"

namespace merkbox::qt {

namespace {

// Answers the line edit's question for its password character with the box's mask, and shows
// no typed character unmasked even for a moment.
class PasswordMaskStyle : public QProxyStyle {
  public:
    void setMask(char16_t mask) { mask_ = mask; }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return mask_;
        }
        if (hint == SH_LineEdit_PasswordMaskDelay) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

  private:
    char16_t mask_ = u'*';
};

}  // namespace

void applyPasswordMask(QLineEdit& edit, const std::string& mask) {
    if (mask.empty()) {
        edit.setEchoMode(QLineEdit::Normal);
        return;
    }
    auto* style = dynamic_cast<PasswordMaskStyle*>(edit.style());
    if (style == nullptr) {
        // The widget does not own a style set on it, so the style lives as its child.
        style = new PasswordMaskStyle;
        style->setParent(&edit);
    }
    style->setMask(toQString(mask).at(0).unicode());
    // Setting the style again makes the line edit ask for its password character anew.
    edit.setStyle(style);
    edit.setEchoMode(QLineEdit::Password);
}

}  // namespace merkbox::qt
