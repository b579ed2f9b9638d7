#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/http_message.h"

namespace zarvel::server {

class PageRenderer;
struct WebQuery;

// The collection's answers for programs, in JSON (UTF-8), under the site's base:
//   api/search?phrase=&scope=&exact=&page=  {"total":N,"page":P,"pages":Q,
//       "results":[{"id":…,"subject":…,"title":"…"}]}: the rows of that page of the results,
//       as its results page lists them (404 past the last page);
//   api/question/ID  {"id":…,"subject":…,"title":"…","question":"…","answer":"…"}: the answer
//       in HTML as its page shows it (404 for an id with no question).
//   api/suggest?phrase=  {"suggestions":[{"id":…,"subject":…,"title":"…","href":"…"}]}: the
//       titles offered as one types, best first, each with its page's address (an empty list
//       when none came in time; 404 while suggestions are off).
// A refusal is {"error":"…"} with its status.
inline constexpr std::string_view kApiSearchPath = "/api/search";
inline constexpr std::string_view kApiSuggestPath = "/api/suggest";
inline constexpr std::string_view kApiQuestionPath = "/api/question/";

// The page number of an api/search target ("page=", 1 when absent).
std::int32_t apiPage(std::string_view target);

// `beforeScan` as for PageRenderer::cells; a refused scan is a ScanRefused.
HttpResponse apiSearch(PageRenderer& renderer, const WebQuery& query, std::int32_t page,
                       const std::function<bool()>& beforeScan);
HttpResponse apiQuestion(PageRenderer& renderer, std::string_view id);
// `phrase` is one the search takes.
HttpResponse apiSuggest(PageRenderer& renderer, std::string_view phrase);
HttpResponse apiError(int status, std::string_view message);

}  // namespace zarvel::server
