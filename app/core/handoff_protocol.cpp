#include "app/core/handoff_protocol.h"

#include <charconv>

namespace zarvel::handoff {

namespace {

constexpr std::string_view kRaise = "raise\n";
constexpr std::string_view kOpen = "open ";

Request refused(std::string reason) {
    return {Request::Kind::Refused, {}, std::move(reason)};
}

// An answer is one line: its text without line breaks, cut to fit.
std::string answer(std::string_view word, std::string_view text) {
    std::string line(word);
    line += ' ';
    for (const char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
    if (line.size() > kMostAnswerBytes - 1) line.resize(kMostAnswerBytes - 1);
    return line + "\n";
}

}  // namespace

std::string raiseRequest() {
    return std::string(kHeader) + std::string(kRaise);
}

std::string openRequest(const std::filesystem::path& collection) {
    const std::string path = collection.string();
    return std::string(kHeader) + std::string(kOpen) + std::to_string(path.size()) + "\n" + path;
}

Request parseRequest(std::string_view bytes) {
    if (bytes.size() > kMostRequestBytes) return refused("too long");
    // Each part is checked as far as it has come.
    const std::size_t header = std::min(bytes.size(), kHeader.size());
    if (bytes.substr(0, header) != kHeader.substr(0, header)) return refused("not this protocol");
    if (bytes.size() < kHeader.size()) return {};
    std::string_view rest = bytes.substr(kHeader.size());

    const std::size_t raise = std::min(rest.size(), kRaise.size());
    if (rest.substr(0, raise) == kRaise.substr(0, raise)) {
        if (rest.size() < kRaise.size()) return {};
        if (rest.size() > kRaise.size()) return refused("bytes after the request");
        return {Request::Kind::Raise, {}, {}};
    }
    const std::size_t open = std::min(rest.size(), kOpen.size());
    if (rest.substr(0, open) != kOpen.substr(0, open)) return refused("an unknown command");
    if (rest.size() < kOpen.size()) return {};
    rest.remove_prefix(kOpen.size());

    const std::size_t end = rest.find('\n');
    const std::string_view number = rest.substr(0, end);
    if (number.empty() && end != std::string_view::npos) return refused("no path length");
    if (number.find_first_not_of("0123456789") != std::string_view::npos || number.size() > 4)
        return refused("a path length that is no number");
    if (end == std::string_view::npos) return {};
    std::size_t length = 0;
    std::from_chars(number.data(), number.data() + number.size(), length);
    if (length == 0 || length > kMostPathBytes) return refused("a path length out of range");
    const std::string_view path = rest.substr(end + 1);
    if (path.size() > length) return refused("bytes after the request");
    if (path.find('\0') != std::string_view::npos) return refused("a zero byte in the path");
    if (path.size() < length) return {};
    if (path.front() != '/') return refused("a path that is not absolute");
    return {Request::Kind::Open, std::filesystem::path(std::string(path)), {}};
}

std::string okAnswer() {
    return "ok\n";
}

std::string errorAnswer(std::string_view why) {
    return answer("error", why);
}

std::string refusedAnswer(std::string_view why) {
    return answer("refused", why);
}

}  // namespace zarvel::handoff
