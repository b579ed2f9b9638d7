#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvel {

// What a browser's lookup of elements by id can find in a page: the ids of the elements
// inside its body, in document order (the body's own does not count; script texts hold no
// elements). A text without a body has none, and `fault` says why, as the browser would.
struct PageElements {
    std::vector<std::string> ids;
    std::string fault;

    bool operator==(const PageElements&) const = default;
};

// The same for the page's text in UTF-8 and for its bytes in Windows-1256 (each id decoded):
// the markup that is looked for is ASCII, which both spell alike.
PageElements pageElementsOf(std::string_view html);
PageElements pageElementsOfCp1256(std::string_view bytes);

}  // namespace zarvel
