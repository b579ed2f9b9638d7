#include "app/db/search_index/index_phrase.h"

#include <algorithm>
#include <vector>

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

namespace {

// The trigrams of a folded piece added to `query`, each once.
void addTrigrams(std::string_view piece, std::vector<std::string_view>& seen, std::string& query) {
    std::vector<std::size_t> starts;  // of each character
    for (std::size_t pos = 0; pos < piece.size();) {
        starts.push_back(pos);
        text::nextCodePoint(piece, pos);
    }
    starts.push_back(piece.size());
    for (std::size_t i = 0; i + 3 < starts.size(); ++i) {
        const std::string_view trigram = piece.substr(starts[i], starts[i + 3] - starts[i]);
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
}

// The ways of a phrase that a gap of a few spaces gives are few: the rows hold the trigrams of
// one of them. Past that, those of each piece.
constexpr std::size_t kMaxWays = 16;

// Every text a phrase of pieces and gaps may be, each gap at each length; nothing past
// kMaxWays.
std::vector<std::string> waysOf(const text::PhrasePattern& p) {
    std::vector<std::string> ways = {p.pieces[0]};
    for (std::size_t i = 1; i < p.pieces.size(); ++i) {
        std::vector<std::string> longer;
        for (const std::string& w : ways) {
            for (int k = 0; k <= p.gaps[i - 1]; ++k)
                longer.push_back(w + std::string(std::size_t(k), ' ') + p.pieces[i]);
        }
        if (longer.size() > kMaxWays) return {};
        ways = std::move(longer);
    }
    return ways;
}

// The trigrams of each text, all of them for each, the texts' queries one or the other.
std::optional<std::string> eitherOf(const std::vector<std::string>& texts) {
    std::string query;
    for (const std::string& t : texts) {
        if (!tokenizerKeeps(t) || text::characterCount(t) < 3) return std::nullopt;
        std::vector<std::string_view> seen;
        std::string all;
        addTrigrams(t, seen, all);
        if (texts.size() > 1) all = "(" + all + ")";
        query += (query.empty() ? "" : " OR ") + all;
    }
    return query;
}

}  // namespace

std::optional<std::string> indexPhrase(std::string_view phrase, text::SearchFolding folding) {
    // The letters rule: the phrase folded as text is in the folded text of its rows.
    if (folding == text::SearchFolding::Letters) return eitherOf({text::foldText(phrase)});
    const text::PhrasePattern p = text::phrasePattern(phrase);
    if (p.pieces.empty()) return std::nullopt;
    for (const std::string& piece : p.pieces) {
        if (!tokenizerKeeps(piece)) return std::nullopt;
    }
    if (const std::vector<std::string> ways = waysOf(p); !ways.empty()) {
        if (std::optional<std::string> query = eitherOf(ways)) return query;
    }
    std::vector<std::string_view> seen;
    std::string query;
    for (const std::string& piece : p.pieces) {
        if (text::characterCount(piece) >= 3) addTrigrams(piece, seen, query);
    }
    if (query.empty()) return std::nullopt;
    return query;
}

bool indexMatchIsExact(std::string_view phrase, text::SearchFolding folding) {
    if (folding == text::SearchFolding::Letters) return false;
    const text::PhrasePattern p = text::phrasePattern(phrase);
    return p.pieces.size() == 1 && text::characterCount(p.pieces[0]) == 3;
}

}  // namespace zarvel::db
