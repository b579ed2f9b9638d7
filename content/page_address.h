#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/failure.h"

namespace zarvel::content {

// The value of one parameter of a page address: parameters follow the start page path, each
// written "?name=value"; an absent or empty one reads as "0". Only the text from the first "?"
// on is looked at, and a name is found only where a parameter starts.
std::string extractUrl(std::string_view address, std::string_view name);

// An address whose parameter should be a whole number and is not: a link that cannot be shown,
// not a failure of the reader.
class BadAddress : public Failure {
public:
    using Failure::Failure;
};

// The parameters that a page reads from its address, read once. Each holds what extractUrl
// gives for it: its text, "0" when it is absent or empty.
struct PageParameters {
    std::string address;  // the whole address, which the message of a bad number names
    std::string id = "0";
    std::string page = "0";
    std::string showId = "0";
    std::string alphabet = "0";
    std::string backPage = "0";

    // The parameter as a whole number; BadAddress when it is not one.
    std::int32_t idNumber() const;
    std::int32_t pageNumber() const;
    std::int32_t showIdNumber() const;
};

PageParameters readPageParameters(std::string address);

// Whether every parameter that a page reads as a number ("id", "page", "showId") reads as a
// whole number, so that its page can be built.
bool hasWholeNumbers(const PageParameters& parameters);
bool hasWholeNumbers(std::string_view address);

}  // namespace zarvel::content
