#include "app/db/access_child_report.h"

#include <array>
#include <charconv>
#include <utility>

#include "app/core/text_rules.h"

namespace zarvel::db {

namespace {

using Kind = ChildReport::Kind;

constexpr std::array<std::pair<Kind, std::string_view>, 6> kWords = {{
    {Kind::Progress, "progress"},
    {Kind::Table, "table"},
    {Kind::Rows, "rows"},
    {Kind::NoTable, "no-table"},
    {Kind::Failure, "failure"},
    {Kind::Done, "done"},
}};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return std::nullopt;
        const int high = hexValue(s[i + 1]);
        const int low = hexValue(s[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// The next field up to a space, taken off the front of `rest`.
std::string_view field(std::string_view& rest) {
    const std::size_t space = rest.find(' ');
    const std::string_view f = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return f;
}

bool number(std::string_view s, std::uint64_t& out) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

std::string reportLine(const ChildReport& report) {
    std::string line;
    for (const auto& [kind, word] : kWords) {
        if (kind == report.kind) line = word;
    }
    switch (report.kind) {
        case Kind::Progress:
            line += ' ' + std::to_string(report.done) + ' ' + std::to_string(report.total);
            break;
        case Kind::Table:
        case Kind::Rows:
        case Kind::Failure:
            line += ' ' + std::to_string(report.done);
            break;
        case Kind::NoTable:
        case Kind::Done:
            break;
    }
    if (report.kind != Kind::Done) line += ' ' + text::percentEncode(report.text, " /:,()\"'");
    return line + '\n';
}

std::optional<ChildReport> parseReportLine(std::string_view line) {
    std::string_view rest = line;
    const std::string_view word = field(rest);
    ChildReport report;
    bool known = false;
    for (const auto& [kind, name] : kWords) {
        if (name == word) {
            report.kind = kind;
            known = true;
        }
    }
    if (!known) return std::nullopt;
    switch (report.kind) {
        case Kind::Progress:
            if (!number(field(rest), report.done) || !number(field(rest), report.total))
                return std::nullopt;
            break;
        case Kind::Table:
        case Kind::Rows:
        case Kind::Failure:
            if (!number(field(rest), report.done)) return std::nullopt;
            break;
        case Kind::NoTable:
            break;
        case Kind::Done:
            return rest.empty() ? std::optional<ChildReport>(report) : std::nullopt;
    }
    std::optional<std::string> text = percentDecoded(rest);
    if (!text) return std::nullopt;
    report.text = std::move(*text);
    return report;
}

}  // namespace zarvel::db
