#include "content/answer_rewriting.h"

#include <array>
#include <utility>

#include "app/core/persian_fold.h"
#include "app/core/phrase_finder.h"
#include "app/core/reader_settings.h"
#include "app/core/text_rules.h"

namespace zarvel::content {

std::string getSearchPhrase(std::string_view boxText, bool exact) {
    const std::string_view trimmed = text::trim(boxText);
    if (!exact) return std::string(trimmed);
    std::string phrase = " ";
    phrase += trimmed;
    phrase += ' ';
    return phrase;
}

std::string rewriteAnswer(std::string_view answer, const ReaderSettings& settings) {
    const std::array<std::pair<std::string_view, std::string_view>, 10> steps = {{
        {settings.sourcePrefix1, ""},
        {settings.sourcePrefix2, ""},
        {"index.php", ""},
        {"&amp;", "?"},
        {"?qid=", "?showId="},
        {"?gid=", "?id="},
        {"?mid=", "?id="},
        {"&qid=", "?showId="},
        {"&gid=", "?id="},
        {"_blank", "_self"},
    }};
    std::string text(answer);
    for (const auto& [pattern, with] : steps) text = text::replaceAll(text, pattern, with);
    return text;
}

std::string highlightPhrase(std::string_view text, std::string_view phrase,
                            text::SearchFolding folding) {
    const auto mark = [](std::string_view match) {
        std::string marked(kHighlightOpen);
        marked += match;
        marked += kHighlightClose;
        return marked;
    };
    if (folding == text::SearchFolding::Letters)
        return text::replaceEach(text, text::foldPersian(text), text::foldPersian(phrase), mark);
    const text::PhraseFinder finder(phrase);
    std::string out;
    std::size_t done = 0;
    while (const std::optional<text::PhraseFinder::Span> span = finder.findFrom(text, done)) {
        out += text.substr(done, span->begin - done);
        out += mark(text.substr(span->begin, span->end - span->begin));
        done = span->end;
    }
    if (done == 0) return std::string(text);
    out += text.substr(done);
    return out;
}

}  // namespace zarvel::content
