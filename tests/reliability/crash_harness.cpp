// Kills the program at random moments and proves after every kill that nothing it reported
// stored was lost, that the old or the new master password opens every secret, and that the list
// MAC matches the list. Usage: merkbox_crash_harness [--kills N] [--seed S]
#include <charconv>
#include <iostream>
#include <random>
#include <string_view>

#include "reliability/harness_parent.h"

namespace {

template <typename Number>
bool parseNumber(std::string_view text, Number& number) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    merkbox::testing::HarnessOptions options;
    options.seed = std::random_device{}();
    for (int i = 1; i < argc; ++i) {
        std::string_view flag = argv[i];
        bool valid = i + 1 < argc;
        if (valid && flag == "--kills") {
            valid = parseNumber(argv[++i], options.kills) && options.kills >= 0;
        } else if (valid && flag == "--seed") {
            valid = parseNumber(argv[++i], options.seed);
        } else {
            valid = false;
        }
        if (!valid) {
            std::cerr << "usage: merkbox_crash_harness [--kills N] [--seed S]\n";
            return 2;
        }
    }
    std::cout << "seed: " << options.seed << std::endl;
    merkbox::testing::HarnessFigures figures =
        merkbox::testing::runCrashHarness(options, std::cout);
    std::cout << "kills: " << figures.kills << "\n"
              << "starts: " << figures.starts << "\n"
              << "entries checked: " << figures.entriesChecked << "\n"
              << "entries lost: " << figures.entriesLost << "\n"
              << "kills during start-up: " << figures.killsDuringStart << "\n"
              << "completed starts: " << figures.completedStarts << "\n"
              << "operations in flight at a kill: " << figures.operationsInFlight
              << ", landed: " << figures.operationsInFlightLanded << "\n"
              << "password changes completed: " << figures.passwordChanges
              << ", in flight at a kill: " << figures.passwordChangesInFlight
              << ", landed: " << figures.passwordChangesInFlightLanded << "\n"
              << "entries found unexpectedly: " << figures.entriesUnexpected << "\n";
    for (const auto& failure : figures.failures) {
        std::cout << "failure: " << failure << "\n";
    }
    return figures.passed() ? 0 : 1;
}
