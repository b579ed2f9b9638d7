#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/failure.h"
#include "content/page_address.h"
#include "search/search_command.h"

namespace zarvel::server {

// The longest search phrase the server takes, in characters: the window's too.
inline constexpr std::size_t kMaxPhraseCharacters = search::kMaxPhraseCharacters;

// What a request for the start page asks for. The page parameters are the desktop pages' own
// ("?id=17?page=2"); the search ones come from the search form ("&phrase=...&scope=5&exact=1")
// or from the links of a results page, which carry them in the pages' "?name=value" form.
struct WebQuery {
    // The page's address from its first "?" on, without the search's parameters, as the
    // engine reads it: "?id=17?page=2". Its "id", "page" and "showId" read as whole numbers.
    std::string parameters;
    // The same, read once as the engine reads them; their `address` is `parameters` alone, for the
    // caller to put the start page's path before.
    content::PageParameters page;
    bool hasId = false;
    std::int32_t id = 0;
    bool hasShowId = false;

    std::optional<std::string> phrase;  // UTF-8, as typed
    std::int32_t scope = -1;
    bool exact = false;
};

// A parameter that cannot be read: not a whole number, a broken percent sign, not UTF-8.
class BadLink : public Failure {
public:
    using Failure::Failure;
};

// A phrase longer than kMaxPhraseCharacters.
class PhraseTooLong : public Failure {
public:
    using Failure::Failure;
};

// Reads the query part of a request target (from its first "?"): parameters are separated by
// "?" or "&", values percent-decoded ("+" is a space, as forms send it). The first of a
// repeated name counts; unknown names are ignored.
WebQuery parseWebQuery(std::string_view target);

// The search parameters in the pages' form, for the links of a results page and its questions:
// "?phrase=%D8%A7...?scope=5?exact=1". Empty without a phrase.
std::string searchLinkSuffix(const WebQuery& query);

// Decodes "%XX" (and "+" when `plusIsSpace`), leaving encoded the characters of
// `keptEncoded`; nothing when a "%" is not followed by two hex digits.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace,
                                         std::string_view keptEncoded = {});

}  // namespace zarvel::server
