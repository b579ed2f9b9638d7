#include "app/db/search_index/index_part_plan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>

#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

// Each subject's top-level subject: the end of its chain of parents that has the parent 0.
// A subject whose chain ends elsewhere, cycles, or passes an id that more than one subject
// has, belongs to none.
std::unordered_map<std::int64_t, std::int64_t> topLevelOfSubjects(sqlite3* db,
                                                                  const SearchColumns& c) {
    Statement stmt =
        prepare(db, "SELECT " + quotedName(c.subjectIdCol) + ", " + quotedName(c.subjectParentCol) +
                        " FROM " + quotedName(c.subjectsTable));
    std::unordered_map<std::int64_t, std::int64_t> parent;
    std::unordered_set<std::int64_t> doubtful;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::int64_t id = 0;
        std::int64_t up = 0;
        if (!integerAt(stmt.get(), 0, id)) continue;
        if (!integerAt(stmt.get(), 1, up) || !parent.emplace(id, up).second) doubtful.insert(id);
    }
    check(rc, db, "Cannot read the subjects for the search index");

    std::unordered_map<std::int64_t, std::int64_t> top;
    for (const auto& [id, ignored] : parent) {
        std::vector<std::int64_t> chain;
        std::unordered_set<std::int64_t> seen;
        std::int64_t at = id;
        std::optional<std::int64_t> found;
        for (;;) {
            if (const auto known = top.find(at); known != top.end()) {
                found = known->second;
                break;
            }
            const auto p = parent.find(at);
            if (p == parent.end() || doubtful.count(at) != 0 || !seen.insert(at).second) break;
            chain.push_back(at);
            if (p->second == 0) {
                found = at;
                break;
            }
            at = p->second;
        }
        if (!found) continue;
        for (const std::int64_t s : chain) top.emplace(s, *found);
    }
    return top;
}

}  // namespace

IndexPartPlan planIndexParts(sqlite3* source, const SearchColumns& c) {
    using Part = IndexPartPlan::Part;
    const auto top = topLevelOfSubjects(source, c);
    std::map<std::int64_t, Part> byTop;
    for (const auto& [subject, t] : top) byTop[t].subjects.push_back(subject);
    IndexPartPlan plan;
    Statement counts = prepare(source, "SELECT " + quotedName(c.subjectCol) + ", count(*) FROM " +
                                           quotedName(c.questionsTable) + " GROUP BY 1");
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(counts.get())) == SQLITE_ROW) {
        const auto n = static_cast<std::uint64_t>(sqlite3_column_int64(counts.get(), 1));
        plan.total += n;
        std::int64_t subject = 0;
        if (!integerAt(counts.get(), 0, subject)) continue;
        if (const auto t = top.find(subject); t != top.end()) byTop[t->second].questions += n;
    }
    check(rc, source, "Cannot count the questions for the search index");
    for (auto& [t, part] : byTop) {
        if (part.questions > 0) plan.parts.push_back(std::move(part));
    }
    std::stable_sort(plan.parts.begin(), plan.parts.end(),
                     [](const Part& a, const Part& b) { return a.questions > b.questions; });
    if (plan.parts.size() > kMaxIndexParts - 1) {
        Part& shared = plan.parts[kMaxIndexParts - 2];
        for (std::size_t i = kMaxIndexParts - 1; i < plan.parts.size(); ++i) {
            shared.subjects.insert(shared.subjects.end(), plan.parts[i].subjects.begin(),
                                   plan.parts[i].subjects.end());
            shared.questions += plan.parts[i].questions;
        }
        plan.parts.resize(kMaxIndexParts - 1);
    }
    std::uint64_t placed = 0;
    for (Part& p : plan.parts) {
        placed += p.questions;
        std::sort(p.subjects.begin(), p.subjects.end());
    }
    if (placed < plan.total) plan.parts.push_back({{}, plan.total - placed, true});
    for (std::size_t i = 0; i < plan.parts.size(); ++i) {
        for (const std::int64_t s : plan.parts[i].subjects) plan.partOfSubject[s] = i;
    }
    plan.remainder = !plan.parts.empty() && plan.parts.back().remainder ? plan.parts.size() - 1
                                                                        : plan.parts.size();
    return plan;
}

}  // namespace zarvel::db
