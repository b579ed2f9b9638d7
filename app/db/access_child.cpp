#include "app/db/access_child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "app/core/build_info.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/messages.h"
#include "app/db/access_child_report.h"

extern char** environ;

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
constexpr const char* kProgramName = "zarvel-read-access";
// libmdb's first warnings are passed on; on a damaged file the rest are the same again.
constexpr std::size_t kShownLines = 5;
constexpr std::size_t kShownLineBytes = 300;
constexpr std::chrono::milliseconds kWatchInterval{25};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's shadow memory and its quarantine of freed blocks count as resident memory,
// and its checks slow every step.
constexpr std::uint64_t kSanitizerMemory = 1024 * kMiB;
constexpr int kSanitizerSlowdown = 8;
#else
constexpr std::uint64_t kSanitizerMemory = 0;
constexpr int kSanitizerSlowdown = 1;
#endif

[[noreturn]] void damaged(const fs::path& access, const std::string& why) {
    throw Failure("The Access database " + access.string() + " is damaged: " + why,
                  Failure::Kind::Damaged);
}

std::string mebibytes(std::uint64_t bytes) {
    return std::to_string(bytes / kMiB) + " MB";
}

Failure::Kind kindOf(std::uint64_t n) {
    using Kind = Failure::Kind;
    for (const Kind kind : {Kind::NotACollection, Kind::Settings, Kind::Database, Kind::Damaged,
                            Kind::DamagedCache}) {
        if (n == std::uint64_t(kind)) return kind;
    }
    return Kind::Other;
}

class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// A pipe whose ends are above the standard descriptors and the report's, so that placing them
// in the child cannot overwrite one with another.
struct Pipe {
    Descriptor read;
    Descriptor write;
};

Descriptor highCopy(int fd) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    const int error = errno;
    ::close(fd);
    if (high < 0) throw Failure(std::string("Cannot make a pipe: ") + std::strerror(error));
    return Descriptor(high);
}

Pipe makePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw Failure(std::string("Cannot make a pipe: ") + std::strerror(errno));
    }
    Pipe p;
    p.read = highCopy(fds[0]);
    p.write = highCopy(fds[1]);
    if (::fcntl(p.read.get(), F_SETFL, O_NONBLOCK) != 0) {
        throw Failure(std::string("Cannot make a pipe: ") + std::strerror(errno));
    }
    return p;
}

// The child's resident memory and processor time, from /proc; zero when it has just ended.
struct Usage {
    std::uint64_t residentBytes = 0;
    std::chrono::milliseconds cpu{0};
};

// A file of /proc, whole (they are short).
std::string procFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    ::close(fd);
    return text;
}

// The numbers of a line of /proc, from `from` on.
std::vector<std::uint64_t> numbers(const std::string& text, std::size_t from) {
    std::vector<std::uint64_t> out;
    const char* p = text.c_str() + std::min(from, text.size());
    for (;;) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(p, &end, 10);
        if (end == p) break;
        out.push_back(n);
        p = end;
    }
    return out;
}

Usage usageOf(pid_t pid) {
    Usage usage;
    const std::string proc = "/proc/" + std::to_string(pid);
    // In pages: the size of the address space, then what of it is resident.
    const std::vector<std::uint64_t> statm = numbers(procFile(proc + "/statm"), 0);
    if (statm.size() >= 2) {
        usage.residentBytes = statm[1] * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    }
    // The name in parentheses may hold spaces; after it the state (a letter), then numbers:
    // user and system time are the 11th and 12th of those.
    const std::string stat = procFile(proc + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 3 < stat.size()) {
        const std::vector<std::uint64_t> fields = numbers(stat, close + 3);
        if (fields.size() >= 12) {
            const auto ticks = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
            usage.cpu = std::chrono::milliseconds((fields[10] + fields[11]) * 1000 / ticks);
        }
    }
    return usage;
}

// What the child writes on its standard output and error: its first lines go on to this
// process's standard error, the rest are counted.
class Noise {
public:
    void add(std::string_view bytes) {
        total_ += bytes.size();
        for (const char c : bytes) {
            if (c == '\n') {
                endLine();
            } else if (current_.size() < kShownLineBytes) {
                current_ += c;
            }
        }
    }

    std::uint64_t bytes() const { return total_; }

    // At the child's end: the last line without its line break, and how many were left out.
    // `showLast` also shows the last few lines, where a crash says what happened.
    void finish(bool showLast) {
        if (!current_.empty()) endLine();
        if (left_ == 0) return;
        messages::error(std::to_string(left_) +
                        " more lines of warnings from reading the file left out");
        if (showLast) {
            for (const std::string& line : last_) messages::note(line);
        }
    }

private:
    void endLine() {
        if (shown_ < kShownLines) {
            messages::note(current_);
            ++shown_;
        } else {
            ++left_;
            last_.push_back(current_);
            if (last_.size() > 3) last_.pop_front();
        }
        current_.clear();
    }

    std::uint64_t total_ = 0;
    std::size_t shown_ = 0;
    std::uint64_t left_ = 0;
    std::string current_;
    std::deque<std::string> last_;
};

struct ChildRun {
    fs::path access;
    std::vector<std::string> args;  // after the program's name and limits
    int heldLock = -1;
    std::function<void(const ChildReport&)> onReport;  // Progress, Table, Rows, NoTable
};

class Child {
public:
    Child(const ChildRun& run, const ReadingLimits& limits) : run_(run), limits_(limits) {}

    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            reap();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void start() {
        const fs::path program = accessReaderProgram();
        Pipe report = makePipe();
        Pipe noise = makePipe();
        std::vector<std::string> argv = {program.string(),
                                         "--parent",
                                         std::to_string(::getpid()),
                                         "--memory",
                                         std::to_string(limits_.memoryBytes),
                                         "--file-size",
                                         std::to_string(limits_.fileBytes)};
        argv.insert(argv.end(), run_.args.begin(), run_.args.end());
        std::vector<char*> argp;
        for (std::string& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, noise.write.get(), STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, noise.write.get(), STDERR_FILENO);
        posix_spawn_file_actions_adddup2(&actions, report.write.get(), kReportFd);
        int firstClosed = kReportFd + 1;
        if (run_.heldLock >= 0) {
            posix_spawn_file_actions_adddup2(&actions, run_.heldLock, firstClosed);
            ++firstClosed;
        }
        posix_spawn_file_actions_addclosefrom_np(&actions, firstClosed);
        // The child starts with no signal blocked or ignored, whatever this process's threads
        // arranged for themselves (the web server ignores SIGPIPE).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int rc = ::posix_spawn(&pid_, argp[0], &actions, &attributes, argp.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = 0;
            throw Failure("Cannot start " + program.string() + " to read the Access database " +
                          run_.access.string() + ": " + std::strerror(rc));
        }
        started_ = std::chrono::steady_clock::now();
        report_ = std::move(report.read);
        noise_ = std::move(noise.read);
    }

    // Reads the child's reports and noise until it ends, watching its limits.
    void watch() {
        while (report_.get() >= 0 || noise_.get() >= 0) {
            pollfd fds[2] = {{report_.get(), POLLIN, 0}, {noise_.get(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, int(kWatchInterval.count()));
            if (ready < 0 && errno != EINTR) {
                throw Failure(std::string("Cannot watch the reading of the Access database: ") +
                              std::strerror(errno));
            }
            drain(report_, [this](std::string_view bytes) { reportBytes(bytes); });
            drain(noise_, [this](std::string_view bytes) { warnings_.add(bytes); });
            checkLimits();
        }
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                pid_ = 0;
                throw Failure(std::string("Cannot wait for the reading of the Access database: ") +
                              std::strerror(errno));
            }
        }
        pid_ = 0;
        concludeFrom(status);
    }

private:
    template <class Sink>
    void drain(Descriptor& fd, Sink&& sink) {
        if (fd.get() < 0) return;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n > 0) {
                sink(std::string_view(buffer, std::size_t(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            fd.reset();  // the end, or an error that is as good as one
            return;
        }
    }

    void reportBytes(std::string_view bytes) {
        pending_ += bytes;
        std::size_t from = 0;
        for (std::size_t nl; (nl = pending_.find('\n', from)) != std::string::npos; from = nl + 1) {
            const std::optional<ChildReport> report =
                parseReportLine(std::string_view(pending_).substr(from, nl - from));
            if (!report) {
                stop();
                throw Failure("The reading of the Access database " + run_.access.string() +
                              " sent a report that cannot be read");
            }
            switch (report->kind) {
                case ChildReport::Kind::Failure:
                    failure_ = Failure(report->text, kindOf(report->done));
                    break;
                case ChildReport::Kind::Done:
                    done_ = true;
                    break;
                default:
                    try {
                        run_.onReport(*report);
                    } catch (...) {
                        stop();
                        throw;
                    }
            }
        }
        pending_.erase(0, from);
    }

    void checkLimits() {
        if (pid_ <= 0) return;
        const Usage usage = usageOf(pid_);
        const auto wall = std::chrono::steady_clock::now() - started_;
        std::string why;
        if (usage.residentBytes > limits_.memoryBytes) {
            why = "over " + mebibytes(limits_.memoryBytes) + " of memory";
        } else if (usage.cpu > limits_.cpu) {
            why = "over " + std::to_string(limits_.cpu.count()) + " s of work";
        } else if (wall > limits_.wall) {
            why = "over " + std::to_string(limits_.wall.count()) + " s";
        } else if (warnings_.bytes() > limits_.noiseBytes) {
            why = "over " + mebibytes(limits_.noiseBytes) + " of warnings from libmdb";
        } else {
            return;
        }
        stop();
        damaged(run_.access, "reading it did not end (" + why + "); nothing was copied");
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        reap();
        warnings_.finish(false);
    }

    void reap() {
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

    void concludeFrom(int status) {
        const bool exited = WIFEXITED(status);
        const bool clean = exited && WEXITSTATUS(status) == 0 && done_ && !failure_;
        warnings_.finish(!clean && !failure_);
        if (failure_) throw *failure_;
        if (clean) return;
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            if (signal == SIGXFSZ) {
                damaged(run_.access, "reading it did not end (its copy grew past " +
                                         mebibytes(limits_.fileBytes) + ")");
            }
            damaged(run_.access, "reading it crashed (" + std::string(strsignal(signal)) + ")");
        }
        const int code = exited ? WEXITSTATUS(status) : -1;
        // The dynamic loader's status when the program cannot start: it says why above.
        if (code == 127) {
            throw Failure("The program " + accessReaderProgram().string() +
                          " that reads Access databases cannot run");
        }
        // libmdb's reading stopped short, or a checker (the sanitizers) stopped it; what it
        // said last is above.
        damaged(run_.access, "reading it failed (status " + std::to_string(code) + ")");
    }

    const ChildRun& run_;
    ReadingLimits limits_;
    pid_t pid_ = 0;
    std::chrono::steady_clock::time_point started_;
    Descriptor report_;
    Descriptor noise_;
    std::string pending_;
    Noise warnings_;
    std::optional<Failure> failure_;
    bool done_ = false;
};

void runChild(const ChildRun& run) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(run.access, ec);
    Child child(run, readingLimitsFor(ec ? 0 : size));
    child.start();
    child.watch();
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

ReadingLimits readingLimitsFor(std::uint64_t size) {
    ReadingLimits limits;
    limits.memoryBytes = 512 * kMiB + size / 4 + kSanitizerMemory;
    limits.cpu = std::chrono::seconds((30 + size / (2 * kMiB)) * kSanitizerSlowdown);
    limits.wall = 4 * limits.cpu + std::chrono::seconds(60);
    // Unless libmdb was asked for its debugging output, which it gives by the megabyte.
    const char* options = std::getenv("MDBOPTS");
    limits.noiseBytes = options != nullptr && *options != '\0'
                            ? std::numeric_limits<std::uint64_t>::max()
                            : kMiB + size / 64;
    limits.fileBytes = 256 * kMiB + 8 * size;
    return limits;
}

std::vector<TableCount> importAccessFileInChild(const fs::path& access, const fs::path& target,
                                                const std::vector<IndexedColumn>& indexes,
                                                const ImportProgress& progress, int jet3CodePage,
                                                int heldLock) {
    std::vector<TableCount> counts;
    ChildRun run;
    run.access = access;
    run.heldLock = heldLock;
    run.args = {"import", access.string(), target.string(), std::to_string(jet3CodePage)};
    for (const IndexedColumn& index : indexes) {
        run.args.push_back(index.table);
        run.args.push_back(index.column);
    }
    run.onReport = [&](const ChildReport& report) {
        if (report.kind == ChildReport::Kind::Progress) {
            if (progress) progress(report.text, report.done, report.total);
        } else if (report.kind == ChildReport::Kind::Table) {
            counts.push_back({report.text, report.done});
        }
    };
    runChild(run);
    return counts;
}

std::vector<std::optional<std::uint64_t>> accessRowCountsInChild(
    const fs::path& access, const std::vector<std::string>& tables) {
    std::vector<std::optional<std::uint64_t>> rows;
    ChildRun run;
    run.access = access;
    run.args = {"count", access.string()};
    run.args.insert(run.args.end(), tables.begin(), tables.end());
    run.onReport = [&](const ChildReport& report) {
        if (report.kind == ChildReport::Kind::Rows) rows.emplace_back(report.done);
        if (report.kind == ChildReport::Kind::NoTable) rows.emplace_back(std::nullopt);
    };
    runChild(run);
    if (rows.size() != tables.size()) {
        throw Failure("The reading of the Access database " + access.string() +
                      " did not count every table");
    }
    return rows;
}

fs::path accessReaderProgram() {
    const fs::path folder = programFolder();
    const fs::path installed = folder.parent_path() / build::kLibexecDir / kProgramName;
    if (::access(installed.c_str(), X_OK) == 0) return installed;
    const fs::path built = fs::path(build::kBuildTree) / build::kLibexecDir / kProgramName;
    if (isWithin(folder, build::kBuildTree) && ::access(built.c_str(), X_OK) == 0) return built;
    throw Failure("The program " + installed.string() +
                  ", which reads Access databases, is missing; the installation is incomplete");
}

}  // namespace zarvel::db
