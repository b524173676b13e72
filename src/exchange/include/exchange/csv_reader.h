#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "secret/secret_memory.h"

namespace merkbox::exchange {

// A fault in a CSV file, with the line it is on (counted from 1), and lines that help further
// (what the file could have been), each ended by a line break.
class CsvError : public std::runtime_error {
  public:
    CsvError(int line, const std::string& what, std::string help = {})
        : std::runtime_error(what), line_(line), help_(std::move(help)) {}
    int line() const { return line_; }
    const std::string& help() const { return help_; }

  private:
    int line_;
    std::string help_;
};

// One row's fields, wiped when the row goes, short ones too, which live inside the strings.
struct CsvRow {
    CsvRow() = default;
    CsvRow(CsvRow&&) noexcept = default;
    CsvRow& operator=(CsvRow&&) noexcept = default;
    CsvRow(const CsvRow&) = delete;
    CsvRow& operator=(const CsvRow&) = delete;
    ~CsvRow();

    int line = 0;  // where the row starts
    secret::WipedVector<secret::SecretString> fields;
};
using CsvRows = secret::WipedVector<CsvRow>;

// Reads CSV as RFC 4180 writes it, and as other programs do: UTF-8 with or without a byte order
// mark, fields separated by the comma, semicolon or tab that the header line uses most, lines
// ended by LF or CRLF, quoted fields with doubled quotes and line breaks inside. Empty lines are
// passed over. Every row must have as many fields as the first. UTF-16 or invalid UTF-8 (with the
// advice to export the file again as UTF-8), an unterminated
// quote, a quote followed by anything but a separator or a line end, or a row of another width
// is a CsvError naming its line.
// The header, the first row, is handed to onHeader as soon as it is read, so that a file of no
// known layout is refused for its header before a later row's fault is found.
CsvRows readCsv(const secret::SecretString& text,
                const std::function<void(const CsvRow& header)>& onHeader = {});

}  // namespace merkbox::exchange
