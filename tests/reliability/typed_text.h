#pragma once

#include <random>
#include <string>
#include <vector>

#include "ui/controls.h"

namespace merkbox::testing {

// A text twice over: as the keys that type it and as the UTF-8 the store must then hold. Both
// are written down here, so that the harness takes no conversion of the program on trust.
struct TypedText {
    std::vector<int> keys;
    std::string text;

    void append(const std::string& ascii);
    void append(const TypedText& more);
};

// Between least and most characters: plain letters and digits, blanks, umlauts, ß, € and #.
TypedText randomText(std::mt19937& random, std::size_t least, std::size_t most);

// Types the text into the box key by key, as the user does.
void type(ui::TextBox& box, const TypedText& typed);

}  // namespace merkbox::testing
