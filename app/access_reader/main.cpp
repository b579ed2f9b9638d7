// zarvel-read-access: reads an Access file for the reader, in a process of its own that the
// reader watches (app/db/access_child.h). Not meant to be run by hand.
//
//   zarvel-read-access --parent PID --memory BYTES --file-size BYTES import ACCESS TARGET
//                      CODE_PAGE [TABLE COLUMN]...
//   zarvel-read-access --parent PID --memory BYTES --file-size BYTES count ACCESS TABLE...
//
// Reports go to descriptor 3 (app/db/access_child_report.h); standard output and error carry
// only what libmdb prints.

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/core/failure.h"
#include "app/db/access_child_report.h"
#include "app/db/access_import.h"
#include "app/db/access_row_count.h"

namespace {

using namespace zarvel;
using Kind = db::ChildReport::Kind;

void send(const db::ChildReport& report) {
    const std::string line = db::reportLine(report);
    std::string_view left = line;
    while (!left.empty()) {
        const ssize_t n = ::write(db::kReportFd, left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        // The reader that waits for this is gone: nothing is left to do.
        if (n <= 0) ::_exit(1);
        left.remove_prefix(std::size_t(n));
    }
}

void report(const std::string& failure, Failure::Kind kind) {
    if (::fcntl(db::kReportFd, F_GETFD) < 0) {
        std::cerr << failure << "\n";
    } else {
        send({Kind::Failure, std::uint64_t(kind), 0, failure});
    }
}

std::uint64_t number(std::string_view s) {
    std::uint64_t n = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) {
        throw Failure("zarvel-read-access: " + std::string(s) + " is not a number");
    }
    return n;
}

void limit(int resource, std::uint64_t value) {
    const rlimit r{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    ::setrlimit(resource, &r);
}

int run(const std::vector<std::string>& args) {
    if (args.size() < 8 || args[0] != "--parent" || args[2] != "--memory" ||
        args[4] != "--file-size") {
        throw Failure("zarvel-read-access is started by the reader, not by hand");
    }
    // Ends with the reader, even when the reader is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (std::uint64_t(::getppid()) != number(args[1])) return 1;
    const std::uint64_t memory = number(args[3]);
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_FSIZE, number(args[5]));
#if !defined(__SANITIZE_ADDRESS__)
    // A hard stop for one huge allocation between two looks of the reader; the reader watches
    // the resident memory itself. (ASan reserves far more address space than this.)
    limit(RLIMIT_AS, 2 * memory + (std::uint64_t(1) << 30));
#endif
    const std::string& mode = args[6];
    const std::string& access = args[7];
    try {
        if (mode == "import" && args.size() >= 10 && args.size() % 2 == 0) {
            std::vector<db::IndexedColumn> indexes;
            for (std::size_t i = 10; i + 1 < args.size(); i += 2) {
                indexes.push_back({args[i], args[i + 1]});
            }
            const auto progress = [](std::string_view table, std::uint64_t done,
                                     std::uint64_t total) {
                send({Kind::Progress, done, total, std::string(table)});
            };
            const std::vector<db::TableCount> counts =
                db::importAccessFile(access, args[8], indexes, progress, int(number(args[9])));
            for (const db::TableCount& count : counts) {
                send({Kind::Table, count.rows, 0, count.table});
            }
        } else if (mode == "count") {
            for (std::size_t i = 8; i < args.size(); ++i) {
                const std::optional<std::uint64_t> rows = db::accessRowCount(access, args[i]);
                send(rows ? db::ChildReport{Kind::Rows, *rows, 0, args[i]}
                          : db::ChildReport{Kind::NoTable, 0, 0, args[i]});
            }
        } else {
            throw Failure("zarvel-read-access: unknown command " + mode);
        }
    } catch (const std::bad_alloc&) {
        send({Kind::Failure, std::uint64_t(Failure::Kind::Damaged), 0,
              "The Access database " + access + " is damaged: reading it did not end (over " +
                  std::to_string(memory >> 20) + " MB of memory); nothing was copied"});
        return 1;
    }
    send({Kind::Done, 0, 0, {}});
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return run(args);
    } catch (const Failure& e) {
        report(e.what(), e.kind());
        return 1;
    } catch (const std::exception& e) {
        report(e.what(), Failure::Kind::Other);
        return 1;
    }
}
