/*
 * Runs the command-line entry point inside a test and hands back what it did. runCommand captures
 * both output streams in memory and gives the command a factory that builds each session on the
 * test engine. It answers each password question from the queued answers and returns the exit
 * code, both outputs and every question asked.
 */
#include "support/command_run.h"

#include <cerrno>
#include <sstream>

#include "cli/command_line.h"
#include "support/store_fixture.h"

namespace merkbox::testing {

// Replaces each quoted occurrence of the file name with the same name joined to the working
// folder, e.g. „a.csv“ becomes „/work/a.csv“ when the working folder is /work. The search resumes
// after the text just inserted, so it never rescans the inserted path.
std::string withFullPath(const std::string& message, const std::string& file) {
    const std::string name = "„" + file + "“";
    const std::string full = "„" + (std::filesystem::current_path() / file).string() + "“";
    std::string result = message;
    for (std::size_t at = result.find(name); at != std::string::npos;
         at = result.find(name, at + full.size())) {
        result.replace(at, name.size(), full);
    }
    return result;
}

CommandOutcome runCommand(const std::vector<std::string>& arguments, CommandRun run) {
    std::ostringstream out;
    std::ostringstream err;
    CommandOutcome outcome;
    // The factory captures this copy by value, so it does not depend on `run`.
    const bool links = run.links;
    cli::CommandContext context{
        out,
        err,
        [links] {
            auto engine = testEngine();
            engine->vault().setCostForTests(kTestCost);
            // Without links, every link call of the placement layer fails with EPERM, as on a file
            // system that refuses hard links.
            if (!links) {
                store::PlacementCalls calls = store::PlacementCalls::system();
                calls.link = [](const char*, const char*) {
                    errno = EPERM;
                    return -1;
                };
                engine->setPlacementCalls(calls);
            }
            return std::make_unique<session::Session>(std::move(engine));
        },
        [&](const std::string& prompt) -> std::optional<secret::SecretString> {
            // Each question is recorded before it is answered. An empty queue or a nullopt entry
            // answers nothing, as when the input ends.
            outcome.prompts.push_back(prompt);
            if (run.whileAsking) {
                run.whileAsking();
            }
            if (run.passwords.empty()) {
                return std::nullopt;
            }
            // Taken from the front, so the answers are used in order and each only once.
            std::optional<std::string> next = std::move(run.passwords.front());
            run.passwords.pop_front();
            if (!next) {
                return std::nullopt;
            }
            return secret::SecretString(next->begin(), next->end());
        },
        run.output,
        run.callerFolder};
    outcome.code = cli::runCommandLine(arguments, context);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

}  // namespace merkbox::testing
