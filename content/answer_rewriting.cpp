#include "content/answer_rewriting.h"

#include <array>
#include <utility>

#include "app/core/persian_fold.h"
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

std::string highlightPhrase(std::string_view text, std::string_view phrase) {
    return text::replaceEach(text, text::foldPersian(text), text::foldPersian(phrase),
                             [](std::string_view match) {
                                 std::string marked(kHighlightOpen);
                                 marked += match;
                                 marked += kHighlightClose;
                                 return marked;
                             });
}

}  // namespace zarvel::content
