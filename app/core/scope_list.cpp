#include "app/core/scope_list.h"

#include <charconv>

namespace zarvel {

std::optional<std::vector<std::int64_t>> parseScopeList(std::string_view text) {
    std::vector<std::int64_t> ids;
    if (text.empty()) return ids;
    // One id before each comma and one after the last: a comma at the end leaves an empty one.
    std::size_t pos = 0;
    while (true) {
        std::size_t end = text.find(',', pos);
        if (end == std::string_view::npos) end = text.size();
        std::int64_t id = 0;
        const char* first = text.data() + pos;
        const char* last = text.data() + end;
        const auto r = std::from_chars(first, last, id);
        if (first == last || r.ec != std::errc() || r.ptr != last) return std::nullopt;
        ids.push_back(id);
        if (end == text.size()) return ids;
        pos = end + 1;
    }
}

std::string scopeListText(const std::vector<std::int64_t>& ids) {
    std::string out;
    for (const std::int64_t id : ids) {
        if (!out.empty()) out += ',';
        out += std::to_string(id);
    }
    return out;
}

}  // namespace zarvel
