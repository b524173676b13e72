#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "command_failure.h"
#include "password_prompt.h"
#include "support/case_name.h"

// The password prompt as a user meets it: on a pseudo-terminal, where echo must be off while the
// password is typed, across Ctrl-Z and fg, and back on when a signal ends the program; and on a
// pipe or file, where a line is taken up to its end and no further, and a line that is too long
// or holds a NUL byte is refused quickly.

namespace merkbox::testing {
namespace {

using namespace std::chrono_literals;
using cli::PromptOutcome;

// Longer than any step of the prompt takes, under the sanitizers too, and far shorter than
// reading an endless input.
constexpr auto kPromptPatience = 10s;

struct PromptReply {
    PromptOutcome outcome = PromptOutcome::ended;
    std::string password;
};

// The child writes each answer as outcome, length and text; the parent reads them back.
void sendReply(int pipe, const cli::PromptAnswer& answer) {
    const auto outcome = static_cast<std::uint8_t>(answer.outcome);
    const auto size = static_cast<std::uint32_t>(answer.password.size());
    std::string record(reinterpret_cast<const char*>(&outcome), sizeof outcome);
    record.append(reinterpret_cast<const char*>(&size), sizeof size);
    record.append(answer.password.data(), answer.password.size());
    std::size_t sent = 0;
    while (sent < record.size()) {
        const ssize_t written = ::write(pipe, record.data() + sent, record.size() - sent);
        if (written <= 0) {
            ::_exit(90);
        }
        sent += static_cast<std::size_t>(written);
    }
}

std::vector<PromptReply> parseReplies(const std::string& bytes) {
    std::vector<PromptReply> replies;
    std::size_t at = 0;
    while (at + 5 <= bytes.size()) {
        PromptReply reply;
        reply.outcome = static_cast<PromptOutcome>(static_cast<std::uint8_t>(bytes[at]));
        std::uint32_t size = 0;
        bytes.copy(reinterpret_cast<char*>(&size), sizeof size, at + 1);
        reply.password = bytes.substr(at + 5, size);
        at += 5 + size;
        replies.push_back(reply);
    }
    return replies;
}

// Reads the descriptor to its end, or until the time is up; false then.
bool readToEnd(int descriptor, std::string& into, std::chrono::steady_clock::time_point until) {
    std::vector<char> chunk(65536);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd wait{descriptor, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        const ssize_t got = ::read(descriptor, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return true;
        }
        into.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

// A pipe whose read end receives the bytes, or endlessly the bytes again and again, from a
// writer process; the writer ends when the reader closes its end.
class FedPipe {
  public:
    explicit FedPipe(const std::string& bytes, bool endless = false) {
        std::array<int, 2> ends{};
        if (::pipe(ends.data()) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        writer_ = ::fork();
        if (writer_ == 0) {
            ::close(ends[0]);
            static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
            do {
                std::size_t sent = 0;
                while (sent < bytes.size()) {
                    const ssize_t written =
                        ::write(ends[1], bytes.data() + sent, bytes.size() - sent);
                    if (written <= 0) {
                        ::_exit(0);
                    }
                    sent += static_cast<std::size_t>(written);
                }
            } while (endless);
            ::_exit(0);
        }
        ::close(ends[1]);
        readEnd_ = ends[0];
    }
    FedPipe(const FedPipe&) = delete;
    FedPipe& operator=(const FedPipe&) = delete;
    ~FedPipe() {
        if (readEnd_ >= 0) {
            ::close(readEnd_);
        }
        if (writer_ > 0) {
            ::kill(writer_, SIGKILL);
            ::waitpid(writer_, nullptr, 0);
        }
    }
    int readEnd() const { return readEnd_; }

  private:
    int readEnd_ = -1;
    pid_t writer_ = -1;
};

struct InputRun {
    bool ended = false;  // within kPromptPatience
    std::vector<PromptReply> replies;
    std::string errors;  // what the child wrote to standard error
};

// Asks `questions` times in a child whose standard input is `input`, with `ask` (askPasswordLine
// by default); the child is killed when it takes longer than kPromptPatience.
InputRun askFromInput(
    int input, int questions, const std::function<cli::PromptAnswer()>& ask = [] {
        return cli::askPasswordLine("Passwort: ");
    }) {
    std::array<int, 2> replies{};
    std::array<int, 2> errors{};
    if (::pipe(replies.data()) != 0 || ::pipe(errors.data()) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(input, STDIN_FILENO);
        ::dup2(errors[1], STDERR_FILENO);
        ::close(replies[0]);
        ::close(errors[0]);
        for (int question = 0; question < questions; ++question) {
            sendReply(replies[1], ask());
        }
        ::_exit(0);
    }
    ::close(replies[1]);
    ::close(errors[1]);
    InputRun run;
    std::string bytes;
    run.ended = readToEnd(replies[0], bytes, std::chrono::steady_clock::now() + kPromptPatience);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    readToEnd(errors[0], run.errors, std::chrono::steady_clock::now() + 1s);
    ::close(replies[0]);
    ::close(errors[0]);
    run.replies = parseReplies(bytes);
    return run;
}

struct PlainInputCase {
    const char* name;
    std::string input;
    std::vector<PromptReply> expected;
    bool endless = false;  // the input again and again, without end
};

void PrintTo(const PlainInputCase& input, std::ostream* out) {
    *out << input.name;
}

class PlainInputPromptTest : public ::testing::TestWithParam<PlainInputCase> {};

TEST_P(PlainInputPromptTest, TakesOneLineEachQuestion) {
    const FedPipe pipe(GetParam().input, GetParam().endless);
    const auto questions = static_cast<int>(GetParam().expected.size());
    const InputRun run = askFromInput(pipe.readEnd(), questions);
    ASSERT_TRUE(run.ended) << "the questions did not end within the time";
    ASSERT_EQ(run.replies.size(), GetParam().expected.size());
    for (std::size_t index = 0; index < run.replies.size(); ++index) {
        EXPECT_EQ(run.replies[index].outcome, GetParam().expected[index].outcome)
            << "question " << index;
        // Compared without printing: a password is not shown in test output.
        EXPECT_TRUE(run.replies[index].password == GetParam().expected[index].password)
            << "question " << index << ": another password was read";
    }
}

const std::string kLongest(cli::kLongestPasswordLine, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, PlainInputPromptTest,
    ::testing::Values(
        PlainInputCase{"TwoLinesForTwoQuestions",
                       "eins\nzwei\n",
                       {{PromptOutcome::typed, "eins"}, {PromptOutcome::typed, "zwei"}}},
        PlainInputCase{"CarriageReturnLineEnd",
                       "eins\r\nzwei\r\n",
                       {{PromptOutcome::typed, "eins"}, {PromptOutcome::typed, "zwei"}}},
        PlainInputCase{
            "EmptyLineThenNoInput", "\n", {{PromptOutcome::typed, ""}, {PromptOutcome::ended, ""}}},
        PlainInputCase{"LastLineWithoutLineEnd",
                       "abc",
                       {{PromptOutcome::typed, "abc"}, {PromptOutcome::ended, ""}}},
        PlainInputCase{"LongestLine",
                       kLongest + "\n" + kLongest + "\r\nnoch\n",
                       {{PromptOutcome::typed, kLongest},
                        {PromptOutcome::typed, kLongest},
                        {PromptOutcome::typed, "noch"}}},
        // The rest of a refused line would otherwise be the next password.
        PlainInputCase{"OneByteTooLongRefusesEveryQuestion",
                       kLongest + "x\nnoch\n",
                       {{PromptOutcome::tooLong, ""}, {PromptOutcome::tooLong, ""}}},
        PlainInputCase{
            "TooLongWithoutLineEnd", kLongest + "\r", {{PromptOutcome::typed, kLongest}}},
        PlainInputCase{"NulByteRefusesEveryQuestion",
                       std::string("ab\0cd\nnoch\n", 11),
                       {{PromptOutcome::nulByte, ""}, {PromptOutcome::nulByte, ""}}},
        PlainInputCase{
            "TenMegabyteLine", std::string(10'000'000, 'x') + "\n", {{PromptOutcome::tooLong, ""}}},
        PlainInputCase{"EndlessLine", std::string(4096, 'x'), {{PromptOutcome::tooLong, ""}}, true},
        PlainInputCase{
            "EndlessNulBytes", std::string(4096, '\0'), {{PromptOutcome::nulByte, ""}}, true}),
    CaseName());

TEST(PipePromptTest, DevZeroEndsWithARefusal) {
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    const InputRun run = askFromInput(zero, 1);
    ::close(zero);
    ASSERT_TRUE(run.ended) << "reading /dev/zero did not end within the time";
    ASSERT_EQ(run.replies.size(), 1U);
    EXPECT_EQ(run.replies[0].outcome, PromptOutcome::nulByte);
}

// The command line's question: a refused line ends the command with the reason.
TEST(PipePromptTest, TheCommandLinesQuestionEndsTheCommandOnARefusedLine) {
    const auto ask = [] {
        cli::PromptAnswer answer;
        try {
            auto password = cli::readMasterPassword("Passwort: ");
            if (password) {
                answer.outcome = PromptOutcome::typed;
                answer.password = *password;
            }
        } catch (const cli::CommandFailure& failure) {
            std::fputs(failure.what(), stderr);
        }
        return answer;
    };
    const FedPipe pipe("kurz\n" + kLongest + "x\n");
    const InputRun run = askFromInput(pipe.readEnd(), 2, ask);
    ASSERT_TRUE(run.ended);
    ASSERT_EQ(run.replies.size(), 2U);
    EXPECT_EQ(run.replies[0].outcome, PromptOutcome::typed);
    EXPECT_TRUE(run.replies[0].password == "kurz");
    EXPECT_EQ(run.replies[1].outcome, PromptOutcome::ended);
    EXPECT_EQ(run.errors, "Die eingegebene Zeile ist länger als 1024 Zeichen.");
    EXPECT_EQ(cli::refusalText(PromptOutcome::nulByte),
              "Die eingegebene Zeile enthält ein Nullzeichen.");
    EXPECT_TRUE(cli::refusalText(PromptOutcome::typed).empty());
    EXPECT_TRUE(cli::refusalText(PromptOutcome::ended).empty());
}

// The prompt on a pseudo-terminal, in a process of its own group in the foreground, under a
// session leader that waits for it as a shell does: so Ctrl-Z really stops it (in the session
// leader's own group, orphaned, the stop would be ignored).
class TerminalPrompt {
  public:
    explicit TerminalPrompt(int questions) {
        std::array<int, 2> replies{};
        std::array<int, 2> status{};
        std::array<int, 2> release{};
        if (::pipe(replies.data()) != 0 || ::pipe(status.data()) != 0 ||
            ::pipe(release.data()) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        leader_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (leader_ == 0) {
            ::close(replies[0]);
            ::close(status[0]);
            ::close(release[1]);
            const pid_t prompt = ::fork();
            if (prompt == 0) {
                runPrompt(questions, replies[1]);
            }
            ::setpgid(prompt, prompt);
            ::close(replies[1]);
            int waited = 0;
            while (::waitpid(prompt, &waited, 0) < 0 && errno == EINTR) {
            }
            const ssize_t written = ::write(status[1], &waited, sizeof waited);
            // The terminal stays open until the parent has looked at it.
            char ignored = 0;
            const ssize_t released = ::read(release[0], &ignored, 1);
            ::_exit(written == sizeof waited && released >= 0 ? 0 : 91);
        }
        ::close(replies[1]);
        ::close(status[1]);
        ::close(release[0]);
        replies_ = replies[0];
        status_ = status[0];
        release_ = release[1];
        if (leader_ < 0) {
            ADD_FAILURE() << "forkpty";
        }
    }

    TerminalPrompt(const TerminalPrompt&) = delete;
    TerminalPrompt& operator=(const TerminalPrompt&) = delete;

    ~TerminalPrompt() {
        if (prompt_ > 0) {
            ::kill(prompt_, SIGKILL);
        }
        for (const int descriptor : {replies_, status_, release_, master_}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
        if (leader_ > 0) {
            ::kill(leader_, SIGKILL);
            ::waitpid(leader_, nullptr, 0);
        }
    }

    // Waits until the condition holds, reading what the terminal shows meanwhile.
    bool waitUntil(const std::function<bool()>& condition) {
        const auto until = std::chrono::steady_clock::now() + kPromptPatience;
        while (std::chrono::steady_clock::now() < until) {
            readShown();
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // ECHO of the terminal's settings as the prompt's side sees them.
    bool echoOn() const {
        termios settings{};
        return ::tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
    }

    bool echoOffAfterPrompts(std::size_t prompts) {
        return waitUntil([&] { return promptsShown() >= prompts && !echoOn(); });
    }

    std::size_t promptsShown() const {
        std::size_t count = 0;
        for (std::size_t at = shown_.find(kPrompt); at != std::string::npos;
             at = shown_.find(kPrompt, at + 1)) {
            ++count;
        }
        return count;
    }

    // The process that asks: the terminal's foreground process group is its own.
    pid_t prompt() {
        if (prompt_ <= 0) {
            prompt_ = ::tcgetpgrp(master_);
        }
        return prompt_;
    }

    bool stopped() {
        std::ifstream stat("/proc/" + std::to_string(prompt()) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t name = line.rfind(')');
        return name != std::string::npos && name + 2 < line.size() && line[name + 2] == 'T';
    }

    void type(std::string_view keys) const {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Waits for the prompt's process to end: its wait status and answers; the terminal's
    // settings and what it showed stay to be looked at.
    bool finish(int& status, std::vector<PromptReply>& replies) {
        const auto until = std::chrono::steady_clock::now() + kPromptPatience;
        std::string statusBytes;
        std::string replyBytes;
        if (!readToEnd(replies_, replyBytes, until)) {
            return false;
        }
        readShown();
        pollfd wait{status_, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(kPromptPatience / 1ms)) != 1 ||
            ::read(status_, &status, sizeof status) != sizeof status) {
            return false;
        }
        prompt_ = -1;
        replies = parseReplies(replyBytes);
        return true;
    }

    const std::string& shown() const { return shown_; }

    static constexpr std::string_view kPrompt = "Passwort: ";

  private:
    [[noreturn]] static void runPrompt(int questions, int replies) {
        ::setpgid(0, 0);
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        ::sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
        // SIGQUIT would leave a core file.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        for (int question = 0; question < questions; ++question) {
            sendReply(replies, cli::askPasswordLine(std::string(kPrompt)));
        }
        ::_exit(0);
    }

    void readShown() {
        std::array<char, 4096> chunk{};
        for (;;) {
            pollfd wait{master_, POLLIN, 0};
            if (::poll(&wait, 1, 0) != 1 || (wait.revents & POLLIN) == 0) {
                return;
            }
            const ssize_t got = ::read(master_, chunk.data(), chunk.size());
            if (got <= 0) {
                return;
            }
            shown_.append(chunk.data(), static_cast<std::size_t>(got));
        }
    }

    pid_t leader_ = -1;
    pid_t prompt_ = -1;
    int master_ = -1;
    int replies_ = -1;
    int status_ = -1;
    int release_ = -1;
    std::string shown_;
};

constexpr std::string_view kTypedPassword = "Pr0mpt-Test!";

bool shows(const TerminalPrompt& terminal, std::string_view text) {
    return terminal.shown().find(text) != std::string::npos;
}

TEST(TerminalPromptTest, ReadsThePasswordWithoutEchoAndPutsEchoBack) {
    TerminalPrompt terminal(1);
    ASSERT_TRUE(terminal.echoOffAfterPrompts(1)) << "echo did not go off during the prompt";
    terminal.type(std::string(kTypedPassword) + "\n");
    int status = -1;
    std::vector<PromptReply> replies;
    ASSERT_TRUE(terminal.finish(status, replies));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].outcome, PromptOutcome::typed);
    EXPECT_TRUE(replies[0].password == kTypedPassword) << "another password was read";
    EXPECT_FALSE(shows(terminal, kTypedPassword)) << "the password was echoed";
    EXPECT_TRUE(terminal.echoOn()) << "echo stayed off after the prompt";
}

TEST(TerminalPromptTest, EchoStaysOffAfterCtrlZAndContinue) {
    TerminalPrompt terminal(1);
    ASSERT_TRUE(terminal.echoOffAfterPrompts(1));
    terminal.type("\x1a");
    ASSERT_TRUE(terminal.waitUntil([&] { return terminal.stopped(); })) << "Ctrl-Z did not stop";
    EXPECT_TRUE(terminal.echoOn()) << "echo is off for the shell while the prompt is stopped";
    ::kill(terminal.prompt(), SIGCONT);
    ASSERT_TRUE(terminal.echoOffAfterPrompts(2))
        << "after continuing, echo is on or the question is not shown again";
    // Stopped and continued once more, by signals from elsewhere.
    ::kill(terminal.prompt(), SIGTSTP);
    ASSERT_TRUE(terminal.waitUntil([&] { return terminal.stopped(); }));
    ::kill(terminal.prompt(), SIGCONT);
    ASSERT_TRUE(terminal.echoOffAfterPrompts(3));
    terminal.type(std::string(kTypedPassword) + "\n");
    int status = -1;
    std::vector<PromptReply> replies;
    ASSERT_TRUE(terminal.finish(status, replies));
    ASSERT_EQ(replies.size(), 1U);
    EXPECT_EQ(replies[0].outcome, PromptOutcome::typed);
    EXPECT_TRUE(replies[0].password == kTypedPassword) << "another password was read";
    EXPECT_FALSE(shows(terminal, kTypedPassword)) << "the password was echoed";
    EXPECT_TRUE(terminal.echoOn());
}

struct EndingCase {
    const char* name;
    int signal;
    const char* keys;  // typed to send the signal; nullptr: sent with kill
};

void PrintTo(const EndingCase& ending, std::ostream* out) {
    *out << ending.name;
}

class TerminalPromptEndingTest : public ::testing::TestWithParam<EndingCase> {};

TEST_P(TerminalPromptEndingTest, EndsBySignalWithEchoOn) {
    TerminalPrompt terminal(1);
    ASSERT_TRUE(terminal.echoOffAfterPrompts(1));
    terminal.type("halb getippt");
    if (GetParam().keys != nullptr) {
        terminal.type(GetParam().keys);
    } else {
        ::kill(terminal.prompt(), GetParam().signal);
    }
    int status = -1;
    std::vector<PromptReply> replies;
    ASSERT_TRUE(terminal.finish(status, replies)) << "the signal did not end the prompt";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().signal) << status;
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(terminal.echoOn()) << "echo stayed off";
    EXPECT_FALSE(shows(terminal, "halb")) << "what was typed was echoed";
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalPromptEndingTest,
                         ::testing::Values(EndingCase{"CtrlC", SIGINT, "\x03"},
                                           EndingCase{"CtrlBackslash", SIGQUIT, "\x1c"},
                                           EndingCase{"Term", SIGTERM, nullptr},
                                           EndingCase{"Hangup", SIGHUP, nullptr}),
                         CaseName());

TEST(TerminalPromptTest, RefusesATooLongLineAndTakesTheNextOne) {
    TerminalPrompt terminal(3);
    ASSERT_TRUE(terminal.echoOffAfterPrompts(1));
    terminal.type(kLongest + "\n");
    ASSERT_TRUE(terminal.echoOffAfterPrompts(2));
    terminal.type(std::string(3000, 'y') + "\n");
    ASSERT_TRUE(terminal.echoOffAfterPrompts(3));
    terminal.type(std::string(kTypedPassword) + "\n");
    int status = -1;
    std::vector<PromptReply> replies;
    ASSERT_TRUE(terminal.finish(status, replies));
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_EQ(replies[0].outcome, PromptOutcome::typed);
    EXPECT_TRUE(replies[0].password == kLongest);
    EXPECT_EQ(replies[1].outcome, PromptOutcome::tooLong);
    EXPECT_EQ(replies[2].outcome, PromptOutcome::typed);
    EXPECT_TRUE(replies[2].password == kTypedPassword) << "the rest of the long line was read";
    EXPECT_FALSE(shows(terminal, "xxx") || shows(terminal, "yyy") ||
                 shows(terminal, kTypedPassword))
        << "a typed line was echoed";
    EXPECT_TRUE(terminal.echoOn());
}

}  // namespace
}  // namespace merkbox::testing
