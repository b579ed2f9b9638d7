#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/page_elements.h"
#include "content/page_document.h"

namespace zarvel::browser {

// A page kept in memory: the elements inside the body that carry an id, and what was written
// into them. For running the engine without a browser.
class MemoryDocument : public content::PageDocument {
public:
    // Fails like the browser's lookup would for a text without a body.
    MemoryDocument(std::string_view html, std::string address);
    // The same for a page whose elements are known already.
    MemoryDocument(const PageElements& elements, std::string address);

    std::string address() const override { return address_; }
    void setAddress(std::string address) { address_ = std::move(address); }
    void setInnerHtml(std::string_view id, std::string html, Done done = {}) override;
    void scrollToOrigin() override { ++scrolls_; }

    // The inner HTML of the first element with this id (letter case ignored); empty if none.
    std::string innerHtml(std::string_view id) const;
    int scrolls() const { return scrolls_; }

private:
    std::vector<std::pair<std::string, std::string>> elements_;  // id, inner HTML
    std::string address_;
    int scrolls_ = 0;
};

// The rule by which an element's id matches the sought one: the whole texts, letter case
// ignored.
bool elementIdMatches(std::string_view elementId, std::string_view sought);

}  // namespace zarvel::browser
