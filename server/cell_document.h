#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "content/page_document.h"

namespace zarvel::server {

// The start page as the server fills it: only its two cells, written into strings, for the
// page to be put together once the fill is done.
class CellDocument : public content::PageDocument {
public:
    explicit CellDocument(std::string address) : address_(std::move(address)) {}

    std::string address() const override { return address_; }
    void setInnerHtml(std::string_view id, std::string html, Done done = {}) override;
    void scrollToOrigin() override {}

    const std::string& pageContent() const { return pageContent_; }
    const std::string& google() const { return google_; }

private:
    std::string address_;
    std::string pageContent_;
    std::string google_;
};

}  // namespace zarvel::server
