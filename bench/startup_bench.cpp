// Start-up of the desktop reader on the large collection: from its start to the first filled
// page, less the fixed waits (the splash's 2.5 s and the fill timer's 1 s), against a window
// with only Qt WebEngine in it loading the same start page. The search index is built first
// (zarvel-cli import, in the reader's cache), as a reader's second start finds it; otherwise
// every round would build it in the background.
//   zarvel-bench-startup --reader=PATH --bare=PATH --cli=PATH --large=DIR --work=DIR
//                        [--goal=SECONDS] [--suffix=S]
// --goal: the reader's time beyond the fixed waits is held to it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "bench/support/bench_support.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFixedWaits = 2.5 + 1.0;

// Starts the program and waits until it makes `mark`; then ends it. Seconds from the start.
double untilMark(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const fs::path& mark) {
    fs::remove(mark);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = zarvel::bench::startProcess(argv, env);
    double seconds = -1;
    for (;;) {
        std::error_code ec;
        if (fs::exists(mark, ec)) {
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // ended without a page
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(90)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (seconds < 0) throw std::runtime_error(argv[0] + " showed no page");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        const zarvel::bench::Options options(argc, argv);
        zarvel::bench::setUp(options);
        const fs::path work = fs::absolute(options.path("work"));
        const fs::path mark = work / "first-page.mark";
        // A runtime folder of its own, so that the one start page in it is the collection's.
        const fs::path runtime = work / "startup-runtime";
        fs::remove_all(runtime);
        fs::create_directories(runtime);
        const std::vector<std::string> env = {"XDG_CACHE_HOME=" + (work / "xdg-indexed").string(),
                                              "XDG_RUNTIME_DIR=" + runtime.string(),
                                              "ZARVEL_BENCH_FIRST_FILL=" + mark.string()};
        zarvel::bench::importWithIndex(options.get("cli"), options.path("large"), env);
        // A window of its own: never handed to a reader that runs on the display.
        const std::vector<std::string> reader = {options.get("reader"), "--new-window", "--data",
                                                 options.get("large")};
        // The first start writes what a first start writes (menu page, start page).
        untilMark(reader, env, mark);
        const std::vector<std::string> bare = {
            options.get("bare"), zarvel::bench::readerStartPage(runtime).string(), mark.string()};
        std::vector<double> ours;
        std::vector<double> theirs;
        zarvel::bench::registerPair(
            "startup", [&] { ours.push_back(untilMark(reader, env, mark) - kFixedWaits); },
            [&] { theirs.push_back(untilMark(bare, env, mark)); }, 0.1, 5);

        return zarvel::bench::runBenchmarks([&](const zarvel::bench::Timings&) {
            const double r = zarvel::bench::median(ours);
            const double b = zarvel::bench::median(theirs);
            char what[512];
            std::snprintf(what, sizeof what,
                          "the reader to its first filled page %.2f s, less the %.1f s of fixed "
                          "waits; a bare Qt WebEngine window loading the same start page %.2f s; "
                          "the reader's share %.2f s%s",
                          r, kFixedWaits, b, r - b,
                          r < b ? ": its browser starts while the splash waits" : "");
            const std::string goal = options.get("goal", "");
            if (!goal.empty()) {
                char ratio[48];
                std::snprintf(ratio, sizeof ratio, "; ratio %.2f", r / b);
                return zarvel::bench::printLimit("startup", r, std::stod(goal), "s",
                                                 what + std::string(ratio))
                           ? 0
                           : 1;
            }
            char ratio[48];
            std::snprintf(ratio, sizeof ratio, "ratio %.2f (no goal)  [", r / b);
            zarvel::bench::printNote("startup", ratio + std::string(what) + "]");
            return 0;
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvel-bench-startup: %s\n", e.what());
        return 2;
    }
}
