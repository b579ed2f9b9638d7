#include "app/db/index_phrase.h"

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
    std::string query = "\"";
    for (const char c : folded) {
        query += c;
        if (c == '"') query += '"';
    }
    return query + "\"";
}

}  // namespace zarvel::db
