#include "password_prompt.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include "command_failure.h"

namespace merkbox::cli {

namespace {

constexpr std::string_view kTooLongText = "Die eingegebene Zeile ist länger als 1024 Zeichen.";
constexpr std::string_view kNulByteText = "Die eingegebene Zeile enthält ein Nullzeichen.";

// Enough bytes to tell a line that fits from one that does not: the longest line, a carriage
// return before its line end, and one byte more.
constexpr std::size_t kLookAhead = kLongestPasswordLine + 2;

// A line as it comes in, in wiping memory.
class Line {
  public:
    Line() { text_.reserve(kLookAhead); }

    // Takes bytes read; true once the line end is seen or the line is refused. Bytes after the
    // line end are left: a terminal in canonical mode gives none.
    bool take(const char* bytes, std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            const char byte = bytes[index];
            if (byte == '\n') {
                complete_ = true;
                return true;
            }
            if (byte == '\0') {
                refusal_ = PromptOutcome::nulByte;
                return true;
            }
            if (text_.size() > kLongestPasswordLine) {
                refusal_ = PromptOutcome::tooLong;
                return true;
            }
            text_.push_back(byte);
        }
        return false;
    }

    // The line end seen, or the line refused.
    bool done() const { return complete_ || refusal_ != PromptOutcome::typed; }

    PromptAnswer finish() {
        PromptAnswer answer;
        if (refusal_ != PromptOutcome::typed) {
            answer.outcome = refusal_;
            return answer;
        }
        if (!complete_ && text_.empty()) {
            return answer;
        }
        if (!text_.empty() && text_.back() == '\r') {
            text_.pop_back();
        }
        if (text_.size() > kLongestPasswordLine) {
            answer.outcome = PromptOutcome::tooLong;
            return answer;
        }
        answer.outcome = PromptOutcome::typed;
        answer.password = std::move(text_);
        return answer;
    }

  private:
    secret::SecretString text_;
    bool complete_ = false;
    PromptOutcome refusal_ = PromptOutcome::typed;
};

// Byte by byte: reading ahead from a pipe would take what belongs to the next question, and the
// line's limit keeps the number of reads small.
PromptAnswer readPlainLine(int input) {
    Line line;
    std::array<char, 1> byte{};
    const secret::WipedOnExit wiped(byte);
    for (;;) {
        const ssize_t got = ::read(input, byte.data(), byte.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || line.take(byte.data(), 1)) {
            break;
        }
    }
    return line.finish();
}

// The signals caught while echo is off: those that end the program, then those that stop it.
// Their handler only notes the signal; the prompt puts the terminal back and then lets the signal
// do what it would have done.
constexpr std::array kPromptSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::array kStoppingSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

volatile std::sig_atomic_t caughtSignal = 0;
// The write end of a pipe that the prompt waits on besides the terminal: a signal handled on
// another thread wakes it all the same.
volatile std::sig_atomic_t wakeDescriptor = -1;

bool isStopping(int signal) {
    for (const int stopping : kStoppingSignals) {
        if (signal == stopping) {
            return true;
        }
    }
    return false;
}

extern "C" void notePromptSignal(int signal) {
    const int savedErrno = errno;
    // A signal that ends the program is not forgotten for a later one that stops it.
    const int noted = caughtSignal;
    if (noted == 0 || (isStopping(noted) && !isStopping(signal))) {
        caughtSignal = signal;
    }
    const int wake = wakeDescriptor;
    if (wake >= 0) {
        const char byte = 1;
        const ssize_t written = ::write(wake, &byte, 1);
        static_cast<void>(written);
    }
    errno = savedErrno;
}

// The prompt's handlers while they are installed; the dispositions before them afterwards. A
// signal that was ignored stays ignored, as under nohup.
class PromptSignals {
  public:
    PromptSignals() {
        caughtSignal = 0;
        if (::pipe2(wake_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            wake_ = {-1, -1};
        }
        wakeDescriptor = wake_[1];
        struct sigaction noting {};
        noting.sa_handler = notePromptSignal;
        sigemptyset(&noting.sa_mask);
        // Without SA_RESTART: a call that waits returns, so that the signal is seen.
        noting.sa_flags = 0;
        for (std::size_t index = 0; index < kPromptSignals.size(); ++index) {
            struct sigaction& before = previous_.at(index);
            if (::sigaction(kPromptSignals.at(index), nullptr, &before) != 0) {
                continue;
            }
            const bool ignored =
                (before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_IGN;
            installed_.at(index) =
                !ignored && ::sigaction(kPromptSignals.at(index), &noting, nullptr) == 0;
        }
    }

    PromptSignals(const PromptSignals&) = delete;
    PromptSignals& operator=(const PromptSignals&) = delete;
    PromptSignals(PromptSignals&&) = delete;
    PromptSignals& operator=(PromptSignals&&) = delete;
    ~PromptSignals() { restore(); }

    int wakeReadEnd() const { return wake_[0]; }

    void restore() {
        for (std::size_t index = 0; index < kPromptSignals.size(); ++index) {
            if (installed_.at(index)) {
                static_cast<void>(
                    ::sigaction(kPromptSignals.at(index), &previous_.at(index), nullptr));
                installed_.at(index) = false;
            }
        }
        wakeDescriptor = -1;
        for (int& end : wake_) {
            if (end >= 0) {
                static_cast<void>(::close(end));
                end = -1;
            }
        }
    }

  private:
    std::array<struct sigaction, kPromptSignals.size()> previous_{};
    std::array<bool, kPromptSignals.size()> installed_{};
    std::array<int, 2> wake_{-1, -1};
};

// Sets the terminal. With SIGTTOU blocked, a process in the background sets it all the same:
// for putting echo back on, which must happen however the prompt ends.
void restoreTerminal(int terminal, const termios& settings) {
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    const bool blocked = ::pthread_sigmask(SIG_BLOCK, &ttou, &before) == 0;
    while (::tcsetattr(terminal, TCSAFLUSH, &settings) != 0 && errno == EINTR) {
    }
    if (blocked) {
        static_cast<void>(::pthread_sigmask(SIG_SETMASK, &before, nullptr));
    }
}

void showPrompt(const std::string& prompt) {
    std::size_t shown = 0;
    while (shown < prompt.size() && caughtSignal == 0) {
        const ssize_t written =
            ::write(STDERR_FILENO, prompt.data() + shown, prompt.size() - shown);
        if (written < 0 && errno != EINTR) {
            return;
        }
        if (written > 0) {
            shown += static_cast<std::size_t>(written);
        }
    }
}

// Reads the line from the terminal in canonical mode, where a read gives at most one line, until
// the line is done, the input ends or a signal is caught.
void readTerminalLine(int terminal, int wake, Line& line) {
    std::array<char, kLookAhead> chunk{};
    const secret::WipedOnExit wiped(chunk);
    std::array<pollfd, 2> waits{{{terminal, POLLIN, 0}, {wake, POLLIN, 0}}};
    for (;;) {
        if (caughtSignal != 0) {
            return;
        }
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (waits[0].revents == 0) {
            continue;
        }
        const ssize_t got = ::read(terminal, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || line.take(chunk.data(), static_cast<std::size_t>(got))) {
            return;
        }
    }
}

PromptAnswer askOnTerminal(const std::string& prompt) {
    for (;;) {
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) != 0) {
            return readPlainLine(STDIN_FILENO);
        }
        PromptSignals signals;
        Line line;
        showPrompt(prompt);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // Canonical mode, so that a read gives no more than the line; the line end is shown.
        quiet.c_lflag |= ECHONL | ICANON;
        bool echoOff = false;
        while (!echoOff && caughtSignal == 0) {
            // In the background, SIGTTOU interrupts this; the process stops below until fg.
            echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
            if (!echoOff && errno != EINTR) {
                break;
            }
        }
        if (echoOff) {
            readTerminalLine(STDIN_FILENO, signals.wakeReadEnd(), line);
            // TCSAFLUSH drops what was typed and not read, which the shell would read next.
            restoreTerminal(STDIN_FILENO, saved);
        }
        signals.restore();
        // Read once the handlers are gone, so that a signal caught up to the last moment counts.
        const int signal = caughtSignal;
        if (echoOff && signal == 0 && !line.done()) {
            // The input ended without a line end: what follows starts on a line of its own.
            const ssize_t shown = ::write(STDERR_FILENO, "\n", 1);
            static_cast<void>(shown);
        }
        // What came before a signal is no line, even after an end of input (Ctrl-D) within it.
        PromptAnswer answer = signal == 0 || line.done() ? line.finish() : PromptAnswer{};
        if (signal == 0) {
            // No password is read while echo is on.
            return echoOff ? std::move(answer) : PromptAnswer{};
        }
        // Now with the disposition before the prompt: a stop waits here until the process
        // continues; an ending signal ends it, unless its handler returns.
        static_cast<void>(std::raise(signal));
        if (!isStopping(signal)) {
            return PromptAnswer{};
        }
        if (answer.outcome != PromptOutcome::ended) {
            return answer;
        }
        // Stopped before a line: echo off again, and the question again, with the process in the
        // foreground.
    }
}

// A refused line of a file or pipe leaves its rest unread: that is not the next password.
PromptOutcome refusedInput = PromptOutcome::typed;

}  // namespace

std::string_view refusalText(PromptOutcome outcome) {
    switch (outcome) {
        case PromptOutcome::tooLong:
            return kTooLongText;
        case PromptOutcome::nulByte:
            return kNulByteText;
        case PromptOutcome::typed:
        case PromptOutcome::ended:
            break;
    }
    return {};
}

PromptAnswer askPasswordLine(const std::string& prompt) {
    if (::isatty(STDIN_FILENO) != 0) {
        return askOnTerminal(prompt);
    }
    if (refusedInput != PromptOutcome::typed) {
        return PromptAnswer{refusedInput, {}};
    }
    PromptAnswer answer = readPlainLine(STDIN_FILENO);
    if (!refusalText(answer.outcome).empty()) {
        refusedInput = answer.outcome;
    }
    return answer;
}

std::optional<secret::SecretString> readMasterPassword(const std::string& prompt) {
    PromptAnswer answer = askPasswordLine(prompt);
    if (answer.outcome == PromptOutcome::typed) {
        return std::move(answer.password);
    }
    const std::string_view refusal = refusalText(answer.outcome);
    if (!refusal.empty()) {
        throw CommandFailure(std::string(refusal));
    }
    return std::nullopt;
}

}  // namespace merkbox::cli
