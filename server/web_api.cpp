#include "server/web_api.h"

#include "app/core/json_text.h"
#include "app/core/text_rules.h"
#include "content/suggestions.h"
#include "server/page_renderer.h"
#include "server/web_query.h"

namespace zarvel::server {

namespace {

constexpr std::string_view kJsonType = "application/json; charset=utf-8";

// An id as a JSON number when it is a whole number, else as a string.
std::string jsonId(const std::string& id) {
    std::int32_t n = 0;
    return text::tryToInt32(id, n) ? std::to_string(n) : text::jsonString(id);
}

HttpResponse json(int status, std::string body) {
    HttpResponse r;
    r.status = status;
    r.contentType = kJsonType;
    r.body = std::move(body);
    r.headers.emplace_back("Cache-Control", status == 200 ? "public, max-age=300" : "no-store");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return r;
}

}  // namespace

std::int32_t apiPage(std::string_view target) {
    const std::size_t q = target.find('?');
    if (q == std::string_view::npos) return 1;
    const std::string_view all = target.substr(q + 1);
    for (std::size_t pos = 0; pos <= all.size();) {
        std::size_t end = all.find_first_of("?&", pos);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view item = all.substr(pos, end - pos);
        pos = end + 1;
        if (!item.starts_with("page=")) continue;
        std::int32_t n = 0;
        if (item.size() == 5) return 1;
        if (!text::tryToInt32(item.substr(5), n)) throw BadLink("The page is not a whole number");
        return std::max(n, 1);
    }
    return 1;
}

HttpResponse apiError(int status, std::string_view message) {
    return json(status, "{\"error\":" + text::jsonString(message) + "}\n");
}

HttpResponse apiSearch(PageRenderer& renderer, const WebQuery& query, std::int32_t page,
                       const std::function<bool()>& beforeScan) {
    const PageRenderer::Results r = renderer.results(query, page, beforeScan);
    std::string body = "{\"total\":" + std::to_string(r.total) +
                       ",\"page\":" + std::to_string(r.page) +
                       ",\"pages\":" + std::to_string(r.pages) + ",\"results\":[";
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        if (i > 0) body += ',';
        body += "{\"id\":" + jsonId(r.rows[i].id) + ",\"subject\":" + jsonId(r.rows[i].subject) +
                ",\"title\":" + text::jsonString(r.rows[i].title) + "}";
    }
    body += "]}\n";
    // An empty search has its one page; beyond the last there is none.
    return json(r.page <= std::max(r.pages, 1) ? 200 : 404, std::move(body));
}

HttpResponse apiSuggest(PageRenderer& renderer, std::string_view phrase) {
    if (!renderer.offersSuggestions()) return apiError(404, "This site offers no suggestions");
    const std::optional<std::vector<content::Suggestion>> found = renderer.suggestions(phrase);
    std::string body = "{\"suggestions\":[";
    if (found) {
        for (std::size_t i = 0; i < found->size(); ++i) {
            const content::Suggestion& s = (*found)[i];
            if (i > 0) body += ',';
            body += "{\"id\":" + jsonId(s.id) + ",\"subject\":" + jsonId(s.subject) +
                    ",\"title\":" + text::jsonString(s.title) + ",\"href\":" +
                    text::jsonString(renderer.paths().base() + content::suggestionParameters(s)) +
                    "}";
        }
    }
    body += "]}\n";
    HttpResponse r = json(200, std::move(body));
    // A list that came too late is not kept.
    if (!found) r.headers[0].second = "no-store";
    return r;
}

HttpResponse apiQuestion(PageRenderer& renderer, std::string_view id) {
    std::int32_t n = 0;
    if (!text::tryToInt32(id, n)) return apiError(400, "The question's id is not a whole number");
    const std::optional<PageRenderer::Question> q = renderer.question(n);
    if (!q) return apiError(404, "No question has this id");
    return json(200, "{\"id\":" + jsonId(q->id) + ",\"subject\":" + jsonId(q->subject) +
                         ",\"title\":" + text::jsonString(q->title) +
                         ",\"question\":" + text::jsonString(q->question) +
                         ",\"answer\":" + text::jsonString(q->answer) + "}\n");
}

}  // namespace zarvel::server
