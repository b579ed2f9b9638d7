#include "content/page_address.h"

#include "app/core/text_rules.h"

namespace zarvel::content {

std::string extractUrl(std::string_view address, std::string_view name) {
    const std::size_t q = address.find('?');
    if (q == std::string_view::npos) return "0";
    const std::string_view tail = address.substr(q);

    const std::string marker = "?" + std::string(name);
    const std::size_t p = tail.find(marker);
    // Without the name, rest is all of tail and its value comes out empty.
    const std::string_view rest = p == std::string_view::npos ? tail : tail.substr(p + 1);

    const std::size_t r = rest.find('?');
    const std::string_view value = r == std::string_view::npos ? rest : rest.substr(0, r);

    const std::string cleaned = text::replaceAll(value, std::string(name) + "=", "");
    return cleaned.empty() ? "0" : cleaned;
}

namespace {

std::int32_t wholeNumber(const PageParameters& p, std::string_view name, const std::string& value) {
    std::int32_t n = 0;
    if (!text::tryToInt32(value, n)) {
        throw BadAddress("The address " + p.address + " has \"" + std::string(name) + "=" + value +
                         "\", which is not a whole number");
    }
    return n;
}

}  // namespace

std::int32_t PageParameters::idNumber() const {
    return wholeNumber(*this, "id", id);
}

std::int32_t PageParameters::pageNumber() const {
    return wholeNumber(*this, "page", page);
}

std::int32_t PageParameters::showIdNumber() const {
    return wholeNumber(*this, "showId", showId);
}

PageParameters readPageParameters(std::string address) {
    PageParameters p;
    p.id = extractUrl(address, "id");
    p.page = extractUrl(address, "page");
    p.showId = extractUrl(address, "showId");
    p.alphabet = extractUrl(address, "alphabet");
    p.backPage = extractUrl(address, "backPage");
    p.address = std::move(address);
    return p;
}

bool hasWholeNumbers(const PageParameters& p) {
    std::int32_t n = 0;
    return text::tryToInt32(p.id, n) && text::tryToInt32(p.page, n) &&
           text::tryToInt32(p.showId, n);
}

bool hasWholeNumbers(std::string_view address) {
    return hasWholeNumbers(readPageParameters(std::string(address)));
}

}  // namespace zarvel::content
