#include "exchange/csv_writer.h"

namespace merkbox::exchange {

void appendCsvField(secret::SecretString& line, std::string_view field) {
    const bool quoted = field.find_first_of(",\"\r\n;\t") != std::string_view::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        line.append(field);
        return;
    }
    line.push_back('"');
    for (const char c : field) {
        if (c == '"') {
            line.push_back('"');
        }
        line.push_back(c);
    }
    line.push_back('"');
}

}  // namespace merkbox::exchange
