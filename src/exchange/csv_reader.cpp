#include "exchange/csv_reader.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

namespace merkbox::exchange {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What a person can do about a file in another encoding: spreadsheet programs and older
// exporters save Latin-1, Windows-1252 or UTF-16 unless asked for UTF-8.
constexpr std::string_view kExportAgain =
    " Bitte exportieren Sie die Datei erneut und wählen Sie dabei UTF-8 als Kodierung (in "
    "Tabellenprogrammen: „CSV UTF-8“).";

// UTF-16 shows itself by its byte order mark, or without one by a zero byte beside the first
// character of the header.
bool looksLikeUtf16(std::string_view text) {
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF") {
        return true;
    }
    return text.size() >= 2 && (text[0] == '\0') != (text[1] == '\0');
}

// The line of the first byte that is not part of valid UTF-8, or 0.
int firstInvalidUtf8Line(std::string_view text) {
    int line = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        unsigned minimum = 0;
        unsigned code = 0;
        if (byte < 0x80) {
            line += byte == '\n' ? 1 : 0;
            ++at;
            continue;
        }
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            minimum = 0x80;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            minimum = 0x800;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            minimum = 0x10000;
            code = byte & 0x07;
        } else {
            return line;
        }
        if (at + length > text.size()) {
            return line;
        }
        for (std::size_t next = 1; next < length; ++next) {
            const auto continuation = static_cast<unsigned char>(text[at + next]);
            if ((continuation & 0xC0) != 0x80) {
                return line;
            }
            code = (code << 6) | (continuation & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return line;
        }
        at += length;
    }
    return 0;
}

// The separator the header line uses most, outside quotes; the comma where there is none.
char separatorOf(std::string_view text) {
    std::array<std::size_t, 3> counts{};
    constexpr std::array<char, 3> kSeparators = {',', ';', '\t'};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            for (std::size_t index = 0; index < kSeparators.size(); ++index) {
                counts[index] += c == kSeparators[index] ? 1 : 0;
            }
        }
    }
    std::size_t best = 0;
    for (std::size_t index = 1; index < counts.size(); ++index) {
        if (counts[index] > counts[best]) {
            best = index;
        }
    }
    return kSeparators[best];
}

}  // namespace

CsvRow::~CsvRow() {
    for (secret::SecretString& field : fields) {
        secret::wipe(field);
    }
}

namespace {

class Reader {
  public:
    Reader(std::string_view text, char separator) : text_(text), separator_(separator) {}

    CsvRows rows(const std::function<void(const CsvRow&)>& onHeader) {
        CsvRows rows;
        while (at_ < text_.size()) {
            CsvRow row = nextRow();
            const bool empty = row.fields.size() == 1 && row.fields.front().empty();
            if (empty) {
                continue;
            }
            if (!rows.empty() && row.fields.size() != rows.front().fields.size()) {
                throw CsvError(row.line, "Die Zeile hat " + std::to_string(row.fields.size()) +
                                             " Felder, die Kopfzeile " +
                                             std::to_string(rows.front().fields.size()) + ".");
            }
            rows.push_back(std::move(row));
            if (rows.size() == 1 && onHeader) {
                onHeader(rows.front());
            }
        }
        return rows;
    }

  private:
    bool atLineEnd() const { return text_[at_] == '\n' || text_[at_] == '\r'; }

    void skipLineEnd() {
        if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
            ++at_;
        }
        ++at_;
        ++line_;
    }

    CsvRow nextRow() {
        CsvRow row;
        row.line = line_;
        for (;;) {
            row.fields.emplace_back();
            secret::SecretString& field = row.fields.back();
            if (at_ < text_.size() && text_[at_] == '"') {
                readQuoted(field);
            } else {
                while (at_ < text_.size() && text_[at_] != separator_ && !atLineEnd()) {
                    field.push_back(text_[at_++]);
                }
            }
            if (at_ >= text_.size()) {
                return row;
            }
            if (atLineEnd()) {
                skipLineEnd();
                return row;
            }
            ++at_;  // the separator
        }
    }

    void readQuoted(secret::SecretString& field) {
        const int opened = line_;
        ++at_;
        for (;;) {
            if (at_ >= text_.size()) {
                throw CsvError(opened, "Ein Feld in Anführungszeichen wird nicht geschlossen.");
            }
            const char c = text_[at_++];
            if (c == '\n') {
                ++line_;
            }
            if (c != '"') {
                field.push_back(c);
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '"') {
                field.push_back('"');
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] != separator_ && !atLineEnd()) {
                throw CsvError(line_,
                               "Nach dem schließenden Anführungszeichen folgt kein Trennzeichen.");
            }
            return;
        }
    }

    std::string_view text_;
    char separator_;
    std::size_t at_ = 0;
    int line_ = 1;
};

}  // namespace

CsvRows readCsv(const secret::SecretString& text,
                const std::function<void(const CsvRow& header)>& onHeader) {
    std::string_view rest(text.data(), text.size());
    if (rest.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        rest.remove_prefix(kByteOrderMark.size());
    }
    if (looksLikeUtf16(rest)) {
        throw CsvError(1,
                       "Die Datei ist in UTF-16 gespeichert, Merkbox liest CSV-Dateien in "
                       "UTF-8." +
                           std::string(kExportAgain));
    }
    if (const int line = firstInvalidUtf8Line(rest); line != 0) {
        throw CsvError(line, "Die Zeile ist kein gültiges UTF-8." + std::string(kExportAgain));
    }
    return Reader(rest, separatorOf(rest)).rows(onHeader);
}

}  // namespace merkbox::exchange
