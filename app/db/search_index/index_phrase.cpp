#include "app/db/search_index/index_phrase.h"

#include <algorithm>
#include <vector>

#include "app/core/persian_fold.h"
#include "app/core/utf8.h"

namespace zarvel::db {

bool tokenizerKeeps(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const std::size_t before = pos;
        const char32_t cp = text::nextCodePoint(s, pos);
        if (cp == 0 || cp == 0xFFFE || cp == 0xFFFF) return false;
        if (cp == text::kReplacementCharacter && s.substr(before, pos - before) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

std::optional<std::string> indexPhrase(std::string_view phrase) {
    const std::string folded = text::foldForSearch(phrase);
    if (!tokenizerKeeps(folded) || text::characterCount(folded) < 3) return std::nullopt;
    std::vector<std::size_t> starts;  // of each character
    for (std::size_t pos = 0; pos < folded.size();) {
        starts.push_back(pos);
        text::nextCodePoint(folded, pos);
    }
    starts.push_back(folded.size());
    std::vector<std::string_view> seen;
    std::string query;
    for (std::size_t i = 0; i + 3 < starts.size(); ++i) {
        const std::string_view trigram =
            std::string_view(folded).substr(starts[i], starts[i + 3] - starts[i]);
        if (std::find(seen.begin(), seen.end(), trigram) != seen.end()) continue;
        seen.push_back(trigram);
        if (!query.empty()) query += " AND ";
        query += '"';
        for (const char c : trigram) {
            query += c;
            if (c == '"') query += '"';
        }
        query += '"';
    }
    return query;
}

bool indexMatchIsExact(std::string_view phrase) {
    return text::characterCount(text::foldForSearch(phrase)) == 3;
}

}  // namespace zarvel::db
