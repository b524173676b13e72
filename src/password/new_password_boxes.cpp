#include "new_password_boxes.h"

#include "ui/design_helpers.h"

namespace merkbox::password {

namespace {

constexpr int kRowDistance = 450;

void designRow(ui::Frame& frame, ui::Label& label, const std::string& number, ui::TextBox& box,
               int top, int tabIndex, const std::string& mask) {
    ui::place(label, 150, top, 315, 315, std::nullopt, &frame);
    label.setCaption(number);
    label.backColor = ui::kLightOrange;
    ui::place(box, 555, top, 2415, 315, tabIndex, &frame);
    ui::makeSecretBox(box, mask);
    box.maxLength = 12;
}

}  // namespace

void designNewPasswordBoxes(const NewPasswordBoxes& boxes, int firstTop, int plainTextTop,
                            int plainTextWidth, const std::string& mask) {
    designRow(boxes.frame, boxes.firstLabel, "1.", boxes.first, firstTop, 0, mask);
    designRow(boxes.frame, boxes.secondLabel, "2.", boxes.second, firstTop + kRowDistance, 1, mask);
    ui::place(boxes.plainText, 555, plainTextTop, plainTextWidth, 255, 2, &boxes.frame);
    boxes.plainText.caption = "  Passwort         in Klartext";
}

}  // namespace merkbox::password
