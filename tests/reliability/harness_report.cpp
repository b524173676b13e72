/*
 * Writes and reads the tab-separated, newline-ended lines a harness child sends its parent, and
 * replays the reported operations on a list of entries. Each writer puts a leading word before its
 * fields through joined, and parseReportLine accepts a line only when its leading word and field
 * count match one of those writers. Free text such as a stray file name or a failure message
 * passes through oneLine first, so it can add neither fields nor lines. applyOperation keeps
 * entries in the order the store lists them.
 */
#include "reliability/harness_report.h"

#include <algorithm>
#include <charconv>

namespace merkbox::testing {

namespace {

// Gives one field more than there are tabs: "seen\t3" becomes {"seen", "3"}, "a\t" becomes {"a",
// ""}, and an empty line becomes one empty field. So the result is never empty.
std::vector<std::string> splitAtTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        std::size_t tab = line.find('\t', from);
        // When no tab is left, npos as the length takes the rest of the line.
        fields.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
        if (tab == std::string::npos) {
            return fields;
        }
        from = tab + 1;
    }
}

// The leading word is never empty, so every later field, empty or not, gets its tab. For an entry
// with no values, entryLine gives "entry\t\t\t", which splits back into four fields.
std::string joined(std::initializer_list<std::string> fields) {
    std::string line;
    for (const auto& field : fields) {
        line += line.empty() ? field : "\t" + field;
    }
    return line + "\n";
}

const char* kindName(Operation::Kind kind) {
    switch (kind) {
        case Operation::Kind::New:
            return "new";
        case Operation::Kind::Change:
            return "change";
        case Operation::Kind::Delete:
            return "delete";
        case Operation::Kind::Password:
            return "password";
    }
    return "?";
}

// Inverts kindName by trying each kind. "?" matches none, so an unknown word gives nullopt.
std::optional<Operation::Kind> kindNamed(const std::string& name) {
    for (auto kind : {Operation::Kind::New, Operation::Kind::Change, Operation::Kind::Delete,
                      Operation::Kind::Password}) {
        if (name == kindName(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// A line breaks the protocol; a message's own line breaks become blanks.
std::string oneLine(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return text;
}

}  // namespace

std::string unlockedLine(const std::string& password) {
    return joined({"unlocked", password});
}

std::string seenLine(std::size_t count) {
    return joined({"seen", std::to_string(count)});
}

// A missing value is written as an empty field. It therefore reads back as an empty string, not as
// nothing.
std::string entryLine(const Entry& entry) {
    return joined(
        {"entry", entry.name.value_or(""), entry.account.value_or(""), entry.pin.value_or("")});
}

std::string seenEndLine() {
    return joined({"seen-end"});
}

std::string strayLine(const std::string& file) {
    return joined({"stray", oneLine(file)});
}

std::string beginLine(const Operation& operation) {
    return joined({"begin", kindName(operation.kind), operation.target,
                   operation.entry.name.value_or(""), operation.entry.account.value_or(""),
                   operation.entry.pin.value_or("")});
}

std::string doneLine(std::size_t microseconds) {
    return joined({"done", std::to_string(microseconds)});
}

std::string failedLine(const std::string& text) {
    return joined({"failed", oneLine(text)});
}

std::optional<ReportLine> parseReportLine(const std::string& line) {
    const std::vector<std::string> fields = splitAtTabs(line);
    // Safe without a size check, since splitAtTabs always returns at least one field.
    const std::string& word = fields.front();
    ReportLine report;
    if ((word == "seen" || word == "done") && fields.size() == 2) {
        const auto& digits = fields[1];
        // The whole field must be digits. "", "12x", "-1" and numbers too large for size_t all
        // fail and reject the line.
        auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), report.count);
        if (error != std::errc() || end != digits.data() + digits.size()) {
            return std::nullopt;
        }
        report.kind = word == "seen" ? ReportLine::Kind::Seen : ReportLine::Kind::Done;
    } else if (word == "entry" && fields.size() == 4) {
        report.kind = ReportLine::Kind::Entry;
        report.entry = Entry{fields[1], fields[2], fields[3]};
    } else if (word == "seen-end" && fields.size() == 1) {
        report.kind = ReportLine::Kind::SeenEnd;
    } else if (word == "unlocked" && fields.size() == 2) {
        report.kind = ReportLine::Kind::Unlocked;
        report.text = fields[1];
    } else if (word == "stray" && fields.size() == 2) {
        report.kind = ReportLine::Kind::Stray;
        report.text = fields[1];
    } else if (word == "begin" && fields.size() == 6 && kindNamed(fields[1])) {
        report.kind = ReportLine::Kind::Begin;
        report.operation =
            Operation{*kindNamed(fields[1]), fields[2], Entry{fields[3], fields[4], fields[5]}};
    } else if (word == "failed" && fields.size() == 2) {
        report.kind = ReportLine::Kind::Failed;
        report.text = fields[1];
    } else {
        return std::nullopt;
    }
    return report;
}

// A new entry is appended even if its name is already there. A change or delete acts on the first
// entry whose name equals the target, and an entry with no name never matches.
bool applyOperation(std::vector<Entry>& entries, const Operation& operation) {
    if (operation.kind == Operation::Kind::Password) {
        return true;
    }
    if (operation.kind == Operation::Kind::New) {
        entries.push_back(operation.entry);
        return true;
    }
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& entry) { return entry.name == operation.target; });
    if (found == entries.end()) {
        return false;
    }
    if (operation.kind == Operation::Kind::Change) {
        *found = operation.entry;
    } else {
        entries.erase(found);
    }
    return true;
}

}  // namespace merkbox::testing
