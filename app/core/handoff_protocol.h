#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// What a second `zarvel` says to the reader already running on the same display, over a local
// socket of the user's own: raise your window, or open this collection. The request is small
// and checked whole before anything is done with it:
//
//     zarvel-window 1\n            the protocol and its version
//     raise\n                      or: open N\n followed by N bytes, an absolute path
//
// The answer is one line: "ok", "error TEXT" (the collection cannot be opened: why), or
// "refused TEXT" (the request was not one).
namespace zarvel::handoff {

inline constexpr std::string_view kHeader = "zarvel-window 1\n";
// The longest path a request may name, as Linux counts a path.
inline constexpr std::size_t kMostPathBytes = 4096;
// No request is longer.
inline constexpr std::size_t kMostRequestBytes = kHeader.size() + 16 + kMostPathBytes;
// No answer is longer.
inline constexpr std::size_t kMostAnswerBytes = 4096;

std::string raiseRequest();
std::string openRequest(const std::filesystem::path& collection);

struct Request {
    enum class Kind {
        Incomplete,  // more bytes may make it one
        Raise,
        Open,
        Refused,  // it is none, whatever follows: `reason` says why
    };
    Kind kind = Kind::Incomplete;
    std::filesystem::path collection;  // Open
    std::string reason;                // Refused
};

// Reads what has arrived so far.
Request parseRequest(std::string_view bytes);

std::string okAnswer();
std::string errorAnswer(std::string_view why);
std::string refusedAnswer(std::string_view why);

}  // namespace zarvel::handoff
