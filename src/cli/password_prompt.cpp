#include "password_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace merkbox::cli {

namespace {

// The terminal as it was, for a signal that ends the program while echo is off.
termios savedTerminal{};
volatile std::sig_atomic_t echoOff = 0;

extern "C" void restoreTerminalAndEnd(int signal) {
    if (echoOff != 0) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    }
    static_cast<void>(std::signal(signal, SIG_DFL));
    static_cast<void>(std::raise(signal));
}

std::optional<secret::SecretString> readLine() {
    secret::SecretString line;
    line.reserve(256);
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            if (line.empty()) {
                return std::nullopt;
            }
            break;
        }
        if (byte == '\n') {
            break;
        }
        line.push_back(byte);
    }
    byte = 0;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::optional<secret::SecretString> readMasterPassword(const std::string& prompt) {
    if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
        return readLine();
    }
    const ssize_t shown = ::write(STDERR_FILENO, prompt.data(), prompt.size());
    static_cast<void>(shown);
    termios quiet = savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        static_cast<void>(std::signal(signal, restoreTerminalAndEnd));
    }
    echoOff = 1;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    auto password = readLine();
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    echoOff = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
        static_cast<void>(std::signal(signal, SIG_DFL));
    }
    return password;
}

}  // namespace merkbox::cli
