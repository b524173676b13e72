#pragma once

namespace merkbox::qt {

// Assistive technology hears of every change of a text box's text, with the characters that
// came and went, even of a box that shows only its mask. From now on the text events of a box
// that hides its text (a password box, a masked box, one a frame covers) carry the mask instead
// of the characters: as many "#" as characters changed, at the same place. Events of boxes that
// show their text, and all other events, pass as they are. Installed once, for the program's
// run; any handler installed before stays behind this one.
void keepSecretsFromAccessibility();

// While it lives, no event of the object reaches assistive technology: for changes that are the
// program's own housekeeping and leave the object as it was.
class QuietForAccessibility {
  public:
    explicit QuietForAccessibility(const void* object);
    QuietForAccessibility(const QuietForAccessibility&) = delete;
    QuietForAccessibility& operator=(const QuietForAccessibility&) = delete;
    ~QuietForAccessibility();

  private:
    const void* previous_;
};

}  // namespace merkbox::qt
