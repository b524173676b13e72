/*
 * Plays user keys and check-box clicks onto ui controls as the program's widgets would, keeping
 * text in UTF-8 while lengths count UTF-16 units.
 */
#include "support/typing_model.h"

#include "secret/secret_memory.h"
#include "ui/form.h"

namespace merkbox::testing {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx.
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

int characterCount(const std::string& text) {
    int count = 0;
    for (unsigned char byte : text) {
        if (isContinuation(byte)) {
            continue;
        }
        // Characters beyond the basic plane take two UTF-16 units.
        count += (byte >= 0xF0) ? 2 : 1;
    }
    return count;
}

std::string withoutLastCharacter(const std::string& text) {
    std::size_t end = text.size();
    // Skips trailing continuation bytes, then drops the lead byte: "aé" (61 C3 A9) becomes "a";
    // empty text stays empty.
    while (end > 0 && isContinuation(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(0, end > 0 ? end - 1 : 0);
}

std::string characterOf(int code) {
    auto point = static_cast<unsigned int>(code);
    std::string out;
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        // For example 0xE9 gives C3 A9.
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

void typeKey(ui::TextBox& box, int code) {
    // KeyPress runs even for a locked box; the edit below is skipped while the form is not loaded
    // or the box is read-only.
    if (box.onKeyPress) {
        box.onKeyPress(code);
    }
    if (!box.form().loaded() || box.readOnly) {
        return;
    }
    const std::string& text = box.text();
    if (code == ui::kKeyBackspace) {
        box.setText(secret::WipedText(withoutLastCharacter(text)).str());
    } else if (code == ui::kKeyEnter) {
        if (box.multiLine) {
            box.setText(text + "\r\n");
        }
    } else if (code >= 32 && (box.maxLength == 0 || characterCount(text) < box.maxLength)) {
        box.setText(secret::WipedText(text + characterOf(code)).str());
    }
}

void userClick(ui::CheckBox& box) {
    if (box.usable() && box.form().acceptsInput()) {
        // Any non-zero value turns back to 0.
        box.setValue(box.value() == 0 ? 1 : 0);
    }
}

}  // namespace merkbox::testing
