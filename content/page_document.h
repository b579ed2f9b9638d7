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

    // Between the two, the document may keep the writes asked for and send them together at
    // the end, in their order (a page in another process is reached once for them all).
    // Calls nest; every other operation still comes after the writes asked for before it.
    virtual void holdWrites() {}
    virtual void releaseWrites() noexcept {}
};

// Holds the document's writes for its own life.
class HeldWrites {
public:
    explicit HeldWrites(PageDocument& document) : document_(document) { document_.holdWrites(); }
    ~HeldWrites() { document_.releaseWrites(); }
    HeldWrites(const HeldWrites&) = delete;
    HeldWrites& operator=(const HeldWrites&) = delete;

private:
    PageDocument& document_;
};

}  // namespace zarvel::content
