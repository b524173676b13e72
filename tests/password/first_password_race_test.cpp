/*
 * Forks two processes that each start the program on the same fresh store, type different first
 * passwords into the first-start window and save at the same moment; exactly one must save and the
 * other must end with the message that a password was stored elsewhere. Pipes order the steps:
 * each child writes one byte to ready when it is about to click save, the parent waits for both
 * bytes and then writes two to go, releasing both children at once. Each child reports its outcome
 * through its own result pipe and leaves with _exit. Three rounds run, then a restart checks that
 * the winner's password opens silently.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "support/store_fixture.h"
#include "support/typing_model.h"
#include "support/windows_fixture.h"
#include "ui/control_error.h"
#include "windows/window_set.h"

namespace merkbox::testing {
namespace {

const std::string kSetElsewhere =
    "Während dieses Fenster offen war, wurde für die Datei „Merkbox.mdb“ schon ein Passwort "
    "gespeichert, von einem anderen Merkbox-Programm oder außerhalb von Merkbox. Ihr Passwort "
    "wurde nicht gespeichert. Merkbox wird beendet; beim nächsten Start gilt das dort "
    "gespeicherte Passwort.";

// A pipe whose ends are closed when it goes.
class Pipe {
  public:
    // If pipe() fails both ends stay -1 and valid() is false; the test asserts valid() before it
    // forks.
    Pipe() {
        if (::pipe(ends_.data()) != 0) {
            ends_ = {-1, -1};
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        closeReading();
        closeWriting();
    }

    bool valid() const { return ends_[0] >= 0; }
    void closeReading() { closeEnd(0); }
    void closeWriting() { closeEnd(1); }

    // write may take only part of the text, so it loops; EINTR is retried, and an error or a zero
    // count returns with the rest unwritten.
    void write(const std::string& text) const {
        std::size_t written = 0;
        while (written < text.size()) {
            ssize_t count = ::write(ends_[1], text.data() + written, text.size() - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return;
            }
            written += static_cast<std::size_t>(count);
        }
    }

    // Everything until the writing end is closed everywhere.
    std::string readAll() const {
        std::string text;
        char chunk[512];
        while (true) {
            // read returns 0 only once every process holding the writing end has closed it, which
            // is why the parent closes its own copy before calling this.
            ssize_t count = ::read(ends_[0], chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return text;
            }
            text.append(chunk, static_cast<std::size_t>(count));
        }
    }

    // Waits for one byte.
    void awaitByte() const {
        // Also returns on end of file or on an error other than EINTR, so returning does not prove
        // a byte arrived.
        char byte = 0;
        while (::read(ends_[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }

  private:
    // Setting the end to -1 keeps the destructor from closing a descriptor that was closed
    // already.
    void closeEnd(int end) {
        if (ends_[end] >= 0) {
            ::close(ends_[end]);
            ends_[end] = -1;
        }
    }

    std::array<int, 2> ends_{-1, -1};
};

// What one copy of the program made of its save: "saved", or "ended" and its last message.
std::string saveFirstPassword(const std::string& password, const Pipe& ready, const Pipe& go) {
    // Each child builds its own FakeHost and WindowSet; only the store file in the folder is
    // shared between the two children.
    FakeHost host;
    windows::WindowSet windows(host, testEngine());
    windows.session.vault().setCostForTests(kTestCost);
    host.show(windows.merkbox, ui::Modality::Modeless);
    // A child shown the prompt instead returns this text, which fails the comparison in the
    // parent.
    if (!host.isShown(windows.startform)) {
        return "no first-start window";
    }
    for (ui::TextBox* box : {&windows.startform.Text1, &windows.startform.Text2}) {
        for (char c : password) {
            typeKey(*box, static_cast<unsigned char>(c));
        }
    }
    // The answer is set before the click, so a message box asking during the save does not block
    // the child.
    host.answer(ui::Answer::Yes);
    // Signal ready, then block until the parent releases both children, so the two clicks start
    // together.
    ready.write("r");
    go.awaitByte();
    try {
        windows.startform.Command3.click();
    } catch (const ui::ProgramEnded&) {
        // The message follows a tab, so the parent compares one string for both the outcome and
        // the text.
        return "ended\t" + (host.messages.empty() ? std::string() : host.messages.back().text);
    }
    return windows.merkbox.enabled() ? "saved" : "stayed";
}

class FirstPasswordRaceTest : public WindowsTest {};

// Two copies started on one fresh store both show the first-start window; both save at once.
// Only the first save stores its password; the other copy says so and ends without writing.
TEST_F(FirstPasswordRaceTest, TheLaterSaveEndsItsCopyWithoutWriting) {
    const std::array<std::string, 2> passwords = {"Erstes", "Zweites"};
    for (int round = 0; round < 3; ++round) {
        std::filesystem::remove("Merkbox.mdb");
        // A fresh store each round; three rounds give different interleavings of the two saves a
        // chance to occur.
        writeStore("Merkbox.mdb", {{"Bank", std::nullopt, std::nullopt}}, std::string("#"));
        Pipe ready;
        Pipe go;
        std::array<Pipe, 2> results;
        std::array<pid_t, 2> children{};
        ASSERT_TRUE(ready.valid() && go.valid() && results[0].valid() && results[1].valid());
        for (int copy = 0; copy < 2; ++copy) {
            // The child never returns into gtest: it writes its result and leaves with _exit, so
            // the test body is not continued or torn down twice.
            children[copy] = ::fork();
            ASSERT_GE(children[copy], 0);
            if (children[copy] == 0) {
                std::string result = saveFirstPassword(passwords[copy], ready, go);
                results[copy].write(result);
                ::_exit(0);
            }
        }
        ready.awaitByte();
        ready.awaitByte();
        // Two bytes, one for each child's awaitByte.
        go.write("gg");
        std::array<std::string, 2> outcomes;
        for (int copy = 0; copy < 2; ++copy) {
            // The parent holds a copy of each writing end from before the fork; without closing
            // it, readAll would never see end of file.
            results[copy].closeWriting();
            outcomes[copy] = results[copy].readAll();
            int status = 0;
            ::waitpid(children[copy], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }

        // Either child may win; the one reporting "saved" is the winner, and the other must have
        // ended.
        const int winner = outcomes[0] == "saved" ? 0 : 1;
        const int loser = 1 - winner;
        ASSERT_EQ(outcomes[winner], "saved") << "round " << round;
        EXPECT_EQ(outcomes[loser], "ended\t" + kSetElsewhere) << "round " << round;
        EXPECT_TRUE(passwordOpens("Merkbox.mdb", passwords[winner]));
        EXPECT_FALSE(passwordOpens("Merkbox.mdb", passwords[loser]));
    }

    // The winner's store opens at the next start without a word.
    restart();
    ASSERT_TRUE(host.isShown(frage()));
    // Only the last round's store remains, so the password that opens it now is that round's
    // winner's.
    const std::string password =
        passwordOpens("Merkbox.mdb", passwords[0]) ? passwords[0] : passwords[1];
    type(frage().Textpwfrage, password);
    frage().Command3.click();
    EXPECT_TRUE(merkbox().enabled());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(merkbox().Combo1.items(), std::vector<std::string>{"Bank"});
}

}  // namespace
}  // namespace merkbox::testing
