#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/store_fixture.h"

namespace merkbox::testing {

// A save or delete made through the main window, or a change of the master password through
// pwform, as the harness child reports it.
struct Operation {
    enum class Kind { New, Change, Delete, Password };
    Kind kind = Kind::New;
    // The name of the entry changed or deleted; empty for a new entry; the new master password
    // for a password change.
    std::string target;
    // The values saved; unused for a delete.
    Entry entry;
};

// One line a harness child writes to its parent. Fields are separated by tabs, which no
// generated value holds.
struct ReportLine {
    enum class Kind {
        Unlocked,  // a start was let in: `text` is the master password that opened the store
        Seen,      // a start completed; the store's entries follow, `count` of them
        Entry,     // one entry of the store as the start found it
        SeenEnd,   // all entries of the start have been reported
        Stray,     // a file that no completed start may leave: `text` names it
        Begin,     // an operation is about to be stored
        Done,      // the operation last begun is stored, `count` microseconds after it began
        Failed,    // something that must not happen in a run without faults: `text` says what
    };
    Kind kind = Kind::Done;
    std::size_t count = 0;
    Entry entry;
    Operation operation;
    std::string text;
};

std::string unlockedLine(const std::string& password);
std::string seenLine(std::size_t count);
std::string entryLine(const Entry& entry);
std::string seenEndLine();
std::string strayLine(const std::string& file);
std::string beginLine(const Operation& operation);
std::string doneLine(std::size_t microseconds);
std::string failedLine(const std::string& text);

// Reads a line as written above, without its newline; nullopt for anything else.
std::optional<ReportLine> parseReportLine(const std::string& line);

// The operation applied to a store's entries in table order: a new entry goes last, a
// change keeps its place, a delete removes it, a password change leaves them as they are. False
// if the target is not there.
bool applyOperation(std::vector<Entry>& entries, const Operation& operation);

}  // namespace merkbox::testing
