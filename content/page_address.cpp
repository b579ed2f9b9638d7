#include "content/page_address.h"

#include "app/core/text_rules.h"
#include "content/page_document.h"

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

std::string extractUrl(const PageDocument& document, std::string_view name) {
    return extractUrl(document.address(), name);
}

bool hasWholeNumbers(std::string_view address) {
    for (const std::string_view name : {"id", "page", "showId"}) {
        std::int32_t n = 0;
        if (!text::tryToInt32(extractUrl(address, name), n)) return false;
    }
    return true;
}

std::int32_t extractNumber(const PageDocument& document, std::string_view name) {
    const std::string address = document.address();
    const std::string value = extractUrl(address, name);
    std::int32_t n = 0;
    if (!text::tryToInt32(value, n)) {
        throw BadAddress("The address " + address + " has \"" + std::string(name) + "=" + value +
                         "\", which is not a whole number");
    }
    return n;
}

}  // namespace zarvel::content
