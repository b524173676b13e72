#include "reliability/harness_parent.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "reliability/committed_store.h"
#include "reliability/harness_child.h"
#include "store/backups.h"
#include "store/connection.h"
#include "store/engine.h"
#include "store/list_mac.h"
#include "store/schema.h"
#include "store/seal_check.h"
#include "store/startup.h"
#include "support/store_fixture.h"

namespace merkbox::testing {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// A child that neither reports nor ends in this time is hung.
constexpr std::chrono::seconds kHungAfter{60};
// Up to so many reported failures end the run early; more would only repeat them.
constexpr std::size_t kEnoughFailures = 10;

// When a child dies: somewhere in its start-up, or shortly after it begins its n-th save or
// delete, so that some kills land inside the write and some just before or after it.
struct KillPlan {
    bool duringStart = false;
    Seconds afterFork{0.0};
    int operation = 0;
    double operationFraction = 0.0;
};

// Running averages of how long a start and one save or delete take, to aim the kills.
struct Durations {
    Seconds start{0.3};
    Seconds operation{0.01};

    static void update(Seconds& average, Seconds sample) { average = 0.8 * average + 0.2 * sample; }
};

class Harness {
  public:
    Harness(const HarnessOptions& options, std::ostream& log)
        : options_(options), log_(log), random_(options.seed) {}

    // On a disk, a save waits for its flushes inside SQLite's commit, so most kills aimed at a
    // save land inside the commit; the system's temporary folder is taken for that reason.
    HarnessFigures run() {
        std::string folder =
            (std::filesystem::temp_directory_path() / "merkbox-crash-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) {
            figures_.failures.push_back("cannot create a temporary folder");
            return figures_;
        }
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        int child = 0;
        while (figures_.kills < options_.kills && figures_.failures.size() < kEnoughFailures) {
            // A child ends by itself only when a kill aimed at its start comes too late.
            if (child > 2 * options_.kills + 10) {
                figures_.failures.push_back("the children keep ending before they are killed");
                break;
            }
            runChild(++child);
        }
        checkInProcess();
        std::filesystem::current_path(previous);
        if (figures_.passed()) {
            std::filesystem::remove_all(folder);
        } else {
            log_ << "kept for inspection: " << folder << "\n";
        }
        return figures_;
    }

  private:
    KillPlan planKill(bool first) {
        KillPlan plan;
        // The first start sets the master password, which every later one needs.
        plan.duringStart = !first && std::bernoulli_distribution(0.3)(random_);
        plan.afterFork = Seconds(
            std::uniform_real_distribution<double>(0.0, 1.2 * durations_.start.count())(random_));
        plan.operation = std::uniform_int_distribution<int>(1, 5)(random_);
        plan.operationFraction = std::uniform_real_distribution<double>(0.0, 1.5)(random_);
        return plan;
    }

    void runChild(int index) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            figures_.failures.push_back("cannot create a pipe");
            return;
        }
        const Clock::time_point forked = Clock::now();
        pid_t pid = ::fork();
        if (pid < 0) {
            figures_.failures.push_back("cannot fork");
            ::close(ends[0]);
            ::close(ends[1]);
            return;
        }
        if (pid == 0) {
            ::close(ends[0]);
            ChildPlan plan{options_.seed * 7919u + static_cast<unsigned>(index), index, 40,
                           store_.passwords()};
            ::_exit(runHarnessChild(plan, ends[1]));
        }
        ::close(ends[1]);
        ++figures_.starts;
        watch(pid, ends[0], forked, planKill(index == 1));
        ::close(ends[0]);
        checkGenerations();
    }

    // Every start makes a generation and so does every password change: after any kill the
    // newest of them opens, and the folder stays within what the retention keeps.
    void checkGenerations() {
        const std::filesystem::path store(store::kStoreFileName);
        const auto generations = store::listGenerations(store);
        if (generations.empty()) {
            return;
        }
        // Opened directly: the way back a damaged store's message offers passes over an empty
        // one, which the newest may well be.
        bool opens = true;
        try {
            const store::Connection newest(store::backupFolderOf(store) / generations.front().file,
                                           testKey());
            store::checkIntegrity(newest, false);
        } catch (const store::StoreError&) {
            opens = false;
        }
        if (!opens) {
            figures_.failures.push_back("after a kill the newest generation " +
                                        generations.front().file + " does not open");
        }
        if (generations.size() > 10 + 7 + 4 + 12) {
            figures_.failures.push_back("more generations than the retention keeps");
        }
    }

    // Reads the child's report until it dies, killing it as planned.
    void watch(pid_t pid, int descriptor, Clock::time_point forked, const KillPlan& plan) {
        std::optional<Clock::time_point> killAt;
        if (plan.duringStart) {
            killAt = forked + std::chrono::duration_cast<Clock::duration>(plan.afterFork);
        }
        child_ = ChildState{};
        child_.forked = forked;
        bool killed = false;
        bool reportEnded = false;
        std::string buffer;
        while (true) {
            Clock::time_point now = Clock::now();
            if (!killed && ((killAt && now >= *killAt) || now - forked > kHungAfter)) {
                if (!killAt || now < *killAt) {
                    figures_.failures.push_back("a child hung");
                }
                ::kill(pid, SIGKILL);
                killed = true;
                continue;
            }
            Clock::time_point wakeAt =
                killed ? now + std::chrono::seconds(1) : (killAt ? *killAt : forked + kHungAfter);
            auto wait = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - now).count();
            pollfd watched{descriptor, POLLIN, 0};
            int ready = ::poll(&watched, 1, static_cast<int>(std::max<long long>(wait, 0)));
            char chunk[4096];
            ssize_t count = ready > 0 ? ::read(descriptor, chunk, sizeof chunk) : 0;
            if ((ready < 0 || count < 0) && errno == EINTR) {
                continue;
            }
            if (ready < 0 || count < 0) {
                figures_.failures.push_back("the child's report cannot be read");
                break;
            }
            if (ready == 0) {
                continue;
            }
            if (count == 0) {
                reportEnded = true;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(count));
            for (std::size_t end = buffer.find('\n'); end != std::string::npos;
                 end = buffer.find('\n')) {
                handle(buffer.substr(0, end));
                buffer.erase(0, end + 1);
                if (!killed && !killAt && child_.begun == plan.operation) {
                    Seconds delay = plan.operationFraction * durations_.operation;
                    killAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(delay);
                }
            }
        }
        // A child whose report cannot be read any more is not left running.
        if (!reportEnded) {
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (killed) {
            ++figures_.kills;
            // Judged once the pipe is drained: the end of the start may have been on its way.
            figures_.killsDuringStart += child_.started ? 0 : 1;
        } else if (!child_.failed && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            figures_.failures.push_back("a child ended abnormally");
        }
    }

    void handle(const std::string& line) {
        std::optional<ReportLine> report = parseReportLine(line);
        if (!report) {
            figures_.failures.push_back("unreadable report line");
            return;
        }
        switch (report->kind) {
            case ReportLine::Kind::Unlocked:
                child_.unlockedWith = report->text;
                break;
            case ReportLine::Kind::Seen:
                child_.expected = report->count;
                child_.seen.clear();
                break;
            case ReportLine::Kind::Entry:
                child_.seen.push_back(report->entry);
                break;
            case ReportLine::Kind::SeenEnd:
                if (child_.seen.size() != child_.expected) {
                    figures_.failures.push_back("a start reported a wrong number of entries");
                }
                child_.started = true;
                ++figures_.completedStarts;
                Durations::update(durations_.start, Clock::now() - child_.forked);
                record(store_.check(child_.seen, child_.unlockedWith));
                break;
            case ReportLine::Kind::Stray:
                figures_.failures.push_back("a completed start left " + report->text);
                break;
            case ReportLine::Kind::Begin:
                ++child_.begun;
                child_.changingPassword = report->operation.kind == Operation::Kind::Password;
                if (!store_.begin(report->operation)) {
                    figures_.failures.push_back("two operations under way at once");
                }
                break;
            case ReportLine::Kind::Done:
                Durations::update(durations_.operation, std::chrono::microseconds(report->count));
                if (!store_.done()) {
                    figures_.failures.push_back("a completed operation had nothing to act on");
                }
                figures_.passwordChanges += child_.changingPassword ? 1 : 0;
                break;
            case ReportLine::Kind::Failed:
                child_.failed = true;
                figures_.failures.push_back("a child failed: " + report->text);
                break;
        }
    }

    void record(const StoreCheck& check) {
        figures_.entriesChecked += check.checked;
        figures_.entriesLost += check.lost;
        figures_.entriesUnexpected += check.unexpected;
        figures_.operationsInFlight += check.inFlight ? 1 : 0;
        figures_.operationsInFlightLanded += check.inFlightLanded ? 1 : 0;
        if (check.reordered) {
            figures_.failures.push_back("a start found the entries in another order");
        }
        if (check.wrongPassword) {
            figures_.failures.push_back(
                "a start opened the store with a password it must not hold");
        }
        figures_.passwordChangesInFlight += check.passwordInFlight ? 1 : 0;
        figures_.passwordChangesInFlightLanded +=
            check.passwordInFlight && check.inFlightLanded ? 1 : 0;
    }

    // The last start runs here, through the store's own start-up steps, and checks once more
    // that every secret opens and that the list MAC matches the list.
    void checkInProcess() {
        ++figures_.starts;
        try {
            store::Engine engine{testKey()};
            store::Database database = store::openStoreAtStartup(engine);
            if (std::filesystem::exists(store::kCopyFileName)) {
                figures_.failures.push_back("the last start left " +
                                            std::string(store::kCopyFileName));
            }
            const std::string stored = readPassword(store::kStoreFileName).value_or("");
            std::string openedWith;
            for (const std::string& password : store_.passwords()) {
                if (openedWith.empty() && engine.vault().unlock(stored, password)) {
                    openedWith = password;
                }
            }
            if (openedWith.empty()) {
                figures_.failures.push_back("no password known to be stored opens the store");
                return;
            }
            if (store::checkSeals(database.connection(), engine.vault()).broken != 0) {
                figures_.failures.push_back("a secret of the last start does not open");
            }
            if (store::checkListMac(database.connection(), engine.vault()).result !=
                store::ListMacCheck::Result::Matches) {
                figures_.failures.push_back("the list MAC of the last start does not match");
            }
            ++figures_.completedStarts;
            record(store_.check(readEntries(std::string(store::kStoreFileName), openedWith),
                                openedWith));
        } catch (const std::exception& error) {
            figures_.failures.push_back(std::string("the store does not open: ") + error.what());
        }
    }

    // What the parent knows of the child it watches.
    struct ChildState {
        Clock::time_point forked;
        std::size_t expected = 0;
        std::vector<Entry> seen;
        std::string unlockedWith;
        bool changingPassword = false;
        bool started = false;
        bool failed = false;
        int begun = 0;
    };

    HarnessOptions options_;
    std::ostream& log_;
    std::mt19937 random_;
    CommittedStore store_{kMasterPassword};
    Durations durations_;
    ChildState child_;
    HarnessFigures figures_;
};

}  // namespace

HarnessFigures runCrashHarness(const HarnessOptions& options, std::ostream& log) {
    Harness harness(options, log);
    return harness.run();
}

}  // namespace merkbox::testing
