#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvel::db {

// What the program that reads an Access file (app/access_reader/) tells the process that
// started it, one line each on the descriptor kReportFd; its standard output and error carry
// only libmdb's noise. A text field comes last on its line, percent-encoded.
inline constexpr int kReportFd = 3;

struct ChildReport {
    enum class Kind { Progress, Table, Rows, NoTable, Failure, Done };
    Kind kind = Kind::Done;
    std::uint64_t done = 0;   // Progress: rows done; Table, Rows: the table's rows; Failure:
                              // its Failure::Kind
    std::uint64_t total = 0;  // Progress: rows in all
    std::string text;         // the table's name, or the failure's message
};

// One line, with its "\n".
std::string reportLine(const ChildReport& report);

// A line without its "\n"; nothing when it is not one of reportLine's.
std::optional<ChildReport> parseReportLine(std::string_view line);

}  // namespace zarvel::db
