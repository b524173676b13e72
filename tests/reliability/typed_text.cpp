/*
 * Builds random texts in two forms, the key codes to type and the UTF-8 the store must then hold,
 * from a fixed table where both forms are written side by side. It also types such a text into a
 * box, one key per character.
 */
#include "reliability/typed_text.h"
#include "support/typing_model.h"

#include <iterator>

namespace merkbox::testing {

namespace {

struct Character {
    int key;
    const char* utf8;
};

constexpr Character kCharacters[] = {
    {'a', "a"},
    {'k', "k"},
    {'Z', "Z"},
    {'7', "7"},
    {'0', "0"},
    {' ', " "},
    {'#', "#"},
    {'-', "-"},
    {0xE4, "\xC3\xA4"},
    {0xD6, "\xC3\x96"},
    {0xFC, "\xC3\xBC"},
    {0xDF, "\xC3\x9F"},
    {0x20AC, "\xE2\x82\xAC"},
};

}  // namespace

void TypedText::append(const std::string& ascii) {
    for (char c : ascii) {
        // Each byte becomes one key, taken as unsigned so that it never becomes a negative key
        // code.
        keys.push_back(static_cast<unsigned char>(c));
        text += c;
    }
}

void TypedText::append(const TypedText& more) {
    keys.insert(keys.end(), more.keys.begin(), more.keys.end());
    text += more.text;
}

TypedText randomText(std::mt19937& random, std::size_t least, std::size_t most) {
    TypedText typed;
    // The length counts characters, not bytes, and both bounds can occur. The UTF-8 text may
    // therefore be longer than the length drawn.
    std::size_t length = std::uniform_int_distribution<std::size_t>(least, most)(random);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 1);
    for (std::size_t i = 0; i < length; ++i) {
        const Character& character = kCharacters[pick(random)];
        typed.keys.push_back(character.key);
        typed.text += character.utf8;
    }
    return typed;
}

void type(ui::TextBox& box, const TypedText& typed) {
    // Keys go in order, so the box sees them exactly as randomText drew them.
    for (int key : typed.keys) {
        typeKey(box, key);
    }
}

}  // namespace merkbox::testing
