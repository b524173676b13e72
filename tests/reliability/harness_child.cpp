#include "reliability/harness_child.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "reliability/harness_report.h"
#include "reliability/typed_text.h"
#include "store/record_set.h"
#include "store/schema.h"
#include "support/fake_host.h"
#include "support/store_fixture.h"
#include "ui/control_error.h"
#include "windows/window_set.h"

namespace merkbox::testing {

using main_window::FormMerkbox;
using windows::WindowSet;

namespace {

constexpr std::size_t kFewEntries = 3;
constexpr std::size_t kManyEntries = 14;
// Of the operations, so many in a hundred are password changes.
constexpr int kPasswordChangePercent = 8;

class Reporter {
  public:
    explicit Reporter(int descriptor) : descriptor_(descriptor) {}

    // One write per line, so that a kill never leaves half a line behind.
    void write(const std::string& line) const {
        std::size_t written = 0;
        while (written < line.size()) {
            ssize_t count = ::write(descriptor_, line.data() + written, line.size() - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                ::_exit(4);
            }
            written += static_cast<std::size_t>(count);
        }
    }

  private:
    int descriptor_;
};

class ChildRun {
  public:
    ChildRun(const ChildPlan& plan, int reportDescriptor)
        : plan_(plan), report_(reportDescriptor), random_(plan.seed) {}

    int run() {
        try {
            windows_ = std::make_unique<WindowSet>(host_, testEngine());
            windows_->session.vault().setCostForTests(kTestCost);
            host_.show(windows_->merkbox, ui::Modality::Modeless);
            if (!unlock()) {
                return 2;
            }
            reportStore();
            for (int done = 0; done < plan_.maxOperations; ++done) {
                if (!operate()) {
                    return 2;
                }
            }
            return 0;
        } catch (const ui::ProgramEnded&) {
            fail("the program ended: " + lastMessage());
        } catch (const std::exception& error) {
            fail(std::string("exception: ") + error.what());
        }
        return 2;
    }

  private:
    main_window::FormMerkbox& merkbox() { return windows_->merkbox; }

    bool fail(const std::string& what) {
        report_.write(failedLine(what));
        return false;
    }

    std::string lastMessage() const {
        return host_.messages.empty() ? "no message" : host_.messages.back().text;
    }

    // The first start finds no master password and asks for one; every later start asks for it
    // and gets the candidates in turn. Nothing but their attempt messages may be shown.
    bool unlock() {
        if (host_.isShown(windows_->startform)) {
            auto& window = windows_->startform;
            password_ = plan_.passwords.front();
            type(window.Text1, typed(password_));
            type(window.Text2, typed(password_));
            host_.answer(ui::Answer::Yes);
            window.Command3.click();
        } else if (host_.isShown(windows_->frage)) {
            for (const std::string& candidate : plan_.passwords) {
                type(windows_->frage.Textpwfrage, typed(candidate));
                windows_->frage.Command3.click();
                if (merkbox().enabled()) {
                    password_ = candidate;
                    break;
                }
            }
        } else {
            return fail("no password window after the start: " + lastMessage());
        }
        if (!merkbox().enabled()) {
            return fail("the main window stays locked: " + lastMessage());
        }
        for (const auto& message : host_.messages) {
            const bool attempt = message.text.find(". Versuch: Das Passwort ist ungültig!") == 1;
            const bool question = message.buttons == ui::Buttons::YesNo;
            if (!attempt && !question && message.text != "Das Passwort wurde gespeichert!") {
                return fail("the start reported: " + message.text);
            }
        }
        report_.write(unlockedLine(password_));
        return true;
    }

    static TypedText typed(const std::string& ascii) {
        TypedText text;
        text.append(ascii);
        return text;
    }

    // What the completed start found, read as the window reads it: a restart shows the user
    // exactly this.
    void reportStore() {
        for (auto name : {store::kCopyFileName, std::string_view("Merkbox.mdb-journal")}) {
            if (std::filesystem::exists(name)) {
                report_.write(strayLine(std::string(name)));
            }
        }
        std::vector<Entry> entries;
        store::RecordSet& records = merkbox().Daten1.Recordset();
        if (records.RecordCount() > 0) {
            for (records.MoveFirst(); !records.Eof(); records.MoveNext()) {
                entries.push_back(Entry{records.Fields(0).Value(), records.Fields(1).Value(),
                                        records.Fields(2).Value()});
            }
            // The window stands on the first entry after its start, as before.
            records.MoveFirst();
        }
        report_.write(seenLine(entries.size()));
        for (const auto& entry : entries) {
            report_.write(entryLine(entry));
        }
        report_.write(seenEndLine());
    }

    bool operate() {
        const std::size_t count = merkbox().Combo1.items().size();
        int roll = std::uniform_int_distribution<int>(0, 99)(random_);
        if (roll < kPasswordChangePercent) {
            return changePassword();
        }
        roll = std::uniform_int_distribution<int>(0, 99)(random_);
        if (count < kFewEntries || (count < kManyEntries && roll < 40)) {
            return addEntry();
        }
        if (count >= kManyEntries ? roll < 50 : roll < 75) {
            return changeEntry();
        }
        return deleteEntry();
    }

    // Unique across the whole run, so that the list names exactly one entry: the blank after
    // the number keeps "1.1" with a suffix "0" apart from "1.10".
    TypedText newName() {
        TypedText name;
        name.append("Eintrag " + std::to_string(plan_.index) + "." + std::to_string(++created_) +
                    " ");
        name.append(randomText(random_, 0, 3));
        return name;
    }

    std::string randomName() {
        const auto& items = merkbox().Combo1.items();
        return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random_)];
    }

    bool select(const std::string& name) {
        const auto& items = merkbox().Combo1.items();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == name) {
                merkbox().Combo1.userSelect(static_cast<int>(i));
                if (merkbox().Text6.text() != name) {
                    return fail("selecting an entry shows another");
                }
                return true;
            }
        }
        return fail("the entry to select is not listed");
    }

    bool addEntry() {
        TypedText name = newName();
        // At least two characters: the save button follows the texts before each key.
        TypedText account = randomText(random_, 2, 12);
        TypedText pin = randomText(random_, 2, 12);
        merkbox().Command4.click();
        type(merkbox().Text1, name);
        type(merkbox().Text2, account);
        type(merkbox().Text3, pin);
        return save(Operation{Operation::Kind::New, "", Entry{name.text, account.text, pin.text}});
    }

    // Sometimes the name is kept and only the secrets are typed anew.
    bool changeEntry() {
        const std::string target = randomName();
        if (!select(target)) {
            return false;
        }
        merkbox().Command5.click();
        const bool rename = std::bernoulli_distribution(0.5)(random_);
        TypedText name = rename ? newName() : TypedText{};
        TypedText account = randomText(random_, 2, 12);
        TypedText pin = randomText(random_, 2, 12);
        if (rename) {
            merkbox().Text1.userEdit("");
            type(merkbox().Text1, name);
        }
        merkbox().Text2.userEdit("");
        type(merkbox().Text2, account);
        merkbox().Text3.userEdit("");
        type(merkbox().Text3, pin);
        return save(Operation{Operation::Kind::Change, target,
                              Entry{rename ? name.text : target, account.text, pin.text}});
    }

    bool save(const Operation& operation) {
        if (!merkbox().Command2.enabled()) {
            return fail("the save button is not enabled");
        }
        const std::size_t messages = host_.messages.size();
        const auto begun = begin(operation);
        host_.answer(ui::Answer::Yes);
        merkbox().Command2.click();
        if (host_.messages.size() != messages + 1 || merkbox().modus != FormMerkbox::kViewing) {
            return fail("the save did not complete: " + lastMessage());
        }
        done(begun);
        return true;
    }

    // A new master password through pwform: the current one proved, the new one typed twice.
    bool changePassword() {
        auto& change = windows_->change;
        const std::string next =
            "Pw" + std::to_string(plan_.index) + "." + std::to_string(++changes_);
        merkbox().Command8.click();
        type(change.Text7, typed(password_));
        change.Command9.click();
        if (change.Frame2.visible()) {
            return fail("the current password was refused: " + lastMessage());
        }
        change.Command4.click();
        type(change.Text1, typed(next));
        type(change.Text2, typed(next));
        const std::size_t messages = host_.messages.size();
        const auto begun = begin(Operation{Operation::Kind::Password, next, Entry{}});
        host_.answer(ui::Answer::Yes);
        change.Command3.click();
        if (change.loaded() || host_.messages.size() != messages + 2 ||
            lastMessage() != "Das Passwort wurde gespeichert!") {
            return fail("the password change did not complete: " + lastMessage());
        }
        done(begun);
        password_ = next;
        return true;
    }

    bool deleteEntry() {
        const std::string target = randomName();
        if (!select(target)) {
            return false;
        }
        const auto begun = begin(Operation{Operation::Kind::Delete, target, Entry{}});
        host_.answer(ui::Answer::Yes);
        merkbox().Command3.click();
        const auto& items = merkbox().Combo1.items();
        if (std::find(items.begin(), items.end(), target) != items.end()) {
            return fail("the deleted entry is still listed");
        }
        done(begun);
        return true;
    }

    std::chrono::steady_clock::time_point begin(const Operation& operation) {
        report_.write(beginLine(operation));
        return std::chrono::steady_clock::now();
    }

    // With how long it took, so that the parent can aim its kills into the write.
    void done(std::chrono::steady_clock::time_point begun) {
        auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - begun);
        report_.write(doneLine(static_cast<std::size_t>(took.count())));
    }

    ChildPlan plan_;
    Reporter report_;
    std::mt19937 random_;
    FakeHost host_;
    std::unique_ptr<WindowSet> windows_;
    int created_ = 0;
    int changes_ = 0;
    std::string password_;
};

}  // namespace

int runHarnessChild(const ChildPlan& plan, int reportDescriptor) {
    ChildRun run(plan, reportDescriptor);
    return run.run();
}

}  // namespace merkbox::testing
