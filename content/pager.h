#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zarvel {
struct ViewerState;
}

namespace zarvel::content {

class PageDocument;

// The page strip of a listing longer than one page: first and previous, a window of page
// numbers with the current one marked, next and last. Nothing for a listing of one page.
std::optional<std::string> pageStrip(const ViewerState& state, std::int32_t currentId);

// Builds the strip and puts it into the element "google" of the shown page.
void createPager(const ViewerState& state, std::int32_t currentId, PageDocument& document);

}  // namespace zarvel::content
