#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zarvel::content {

// The shown page, as the engine reaches it. The desktop reader runs these as page scripts in
// order; the command line and the tests keep the page in memory.
class PageDocument {
public:
    // Called once the element was looked up: found or not. A document without a body, or no
    // HTML document at all, is a failure instead ("Can't find <body> element",
    // "Invalid HTML document").
    using Done = std::function<void(bool found)>;

    virtual ~PageDocument() = default;

    // The full address of the shown page, as the browser reports it.
    virtual std::string address() const = 0;

    // Replaces the inner HTML of the first element inside the body whose id equals `id`,
    // letter case ignored; does nothing when there is none.
    virtual void setInnerHtml(std::string_view id, std::string html, Done done = {}) = 0;

    // Scrolls the page to its top left corner.
    virtual void scrollToOrigin() = 0;
};

}  // namespace zarvel::content
