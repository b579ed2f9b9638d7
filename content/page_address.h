#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/failure.h"

namespace zarvel::content {

class PageDocument;

// The value of one parameter of a page address: parameters follow the start page path, each
// written "?name=value"; an absent or empty one reads as "0". Only the text from the first "?"
// on is looked at, and a name is found only where a parameter starts.
std::string extractUrl(std::string_view address, std::string_view name);

// The same for the page now shown.
std::string extractUrl(const PageDocument& document, std::string_view name);

// An address whose parameter should be a whole number and is not: a link that cannot be shown,
// not a failure of the reader.
class BadAddress : public Failure {
public:
    using Failure::Failure;
};

// The parameter of the shown page as a whole number; BadAddress when it is not one.
std::int32_t extractNumber(const PageDocument& document, std::string_view name);

// Whether every parameter that a page reads as a number ("id", "page", "showId") reads as a
// whole number in this address, so that its page can be built.
bool hasWholeNumbers(std::string_view address);

}  // namespace zarvel::content
