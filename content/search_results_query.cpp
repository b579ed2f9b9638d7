#include "content/search_results_query.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "app/core/schema.h"
#include "app/db/database.h"
#include "app/db/query.h"
#include "app/db/search_index.h"

namespace zarvel::content {

namespace {

// The phrase tested on the three columns of a row, as the scan tests it.
std::string containsCondition(const Schema& schema, const std::string& table) {
    const auto column = [&](const std::string& c) { return table + "`" + c + "`"; };
    return "(zarvel_contains(" + column(schema.questionTitleCol) + ", ?) or zarvel_contains(" +
           column(schema.questionTextCol) + ", ?) or zarvel_contains(" +
           column(schema.questionAnswerCol) + ", ?))";
}

void setScan(db::Query& query, const Schema& schema, std::string_view scopeIds,
             const std::string& phrase) {
    std::string sql = "Select * from " + schema.questionsTable + " Where ";
    if (scopeIds != "-1") {
        // The list holds only whole numbers that the subtree walk wrote.
        sql += schema.questionSubjectCol + " in (" + std::string(scopeIds) + ") and ";
    }
    sql += containsCondition(schema, "");
    query.setSql(std::move(sql));
    for (int i = 0; i < 3; ++i) query.addParameter(phrase);
}

// The subject ids of a scope list, sorted; nothing when the list is not one of whole numbers.
std::optional<std::vector<std::int64_t>> scopeList(std::string_view scopeIds) {
    std::vector<std::int64_t> ids;
    std::size_t pos = 0;
    while (pos < scopeIds.size()) {
        std::size_t end = scopeIds.find(',', pos);
        if (end == std::string_view::npos) end = scopeIds.size();
        std::int64_t id = 0;
        const char* first = scopeIds.data() + pos;
        const char* last = scopeIds.data() + end;
        const auto r = std::from_chars(first, last, id);
        if (first == last || r.ec != std::errc() || r.ptr != last) return std::nullopt;
        ids.push_back(id);
        pos = end + 1;
        if (end + 1 == scopeIds.size()) return std::nullopt;  // a trailing comma
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::string idList(const std::vector<std::int64_t>& ids) {
    std::string out;
    for (const std::int64_t id : ids) {
        if (!out.empty()) out += ',';
        out += std::to_string(id);
    }
    return out;
}

struct Arm {
    std::string rows;   // the rowid as zarvel_row, then every column of the question
    std::string count;  // the number of those rows
    int phrases = 0;    // the "?" of the FTS5 phrase, or of the scan's phrase when `scanned`
    bool scanned = false;
    std::string whole;  // the FTS5 table whose every match is a row, counted on its own
};

// Each part of the index that the scope touches gives the rows it holds in the scope: all of
// them when the scope holds every subject of the part, else those of the scope's subjects in
// it. Rows that the index leaves out are scanned. The arms come together in stored order.
void setIndexed(db::Query& query, const Schema& schema, const db::SearchIndexLayout& index,
                const std::optional<std::vector<std::int64_t>>& scope, const std::string& match,
                const std::string& phrase) {
    const std::string& q = schema.questionsTable;
    const std::string zs(db::kSearchSchema);
    const std::string subject = q + "." + schema.questionSubjectCol;
    std::vector<Arm> arms;
    for (const db::SearchIndexLayout::Part& part : index.parts) {
        const std::string& t = part.table;
        std::optional<std::vector<std::int64_t>> within;  // nothing: the whole part
        if (scope) {
            if (part.remainder) {
                within = *scope;
            } else {
                std::vector<std::int64_t> both;
                std::set_intersection(scope->begin(), scope->end(), part.subjects.begin(),
                                      part.subjects.end(), std::back_inserter(both));
                if (both.empty()) continue;
                if (both.size() < part.subjects.size()) within = std::move(both);
            }
        }
        Arm arm;
        arm.phrases = 1;
        if (!within) {
            arm.rows = "Select " + t + ".rowid as zarvel_row, " + q + ".* from " + zs + "." + t +
                       " left join " + q + " on " + q + ".rowid = " + t + ".rowid Where " + t +
                       " match ?";
            arm.whole = t;
        } else {
            const std::string from = zs + "." + t + " join " + q + " on " + q + ".rowid = " + t +
                                     ".rowid Where " + t + " match ? and " + subject + " in (" +
                                     idList(*within) + ")";
            arm.rows = "Select " + t + ".rowid as zarvel_row, " + q + ".* from " + from;
            arm.count = "Select count(*) from " + from;
        }
        arms.push_back(std::move(arm));
    }
    if (index.oddRows) {
        std::string from = q + " Where " + q + ".rowid in (Select row from " + zs + "." +
                           std::string(db::kOddRowsTable) + ")";
        if (scope) from += " and " + subject + " in (" + idList(*scope) + ")";
        from += " and " + containsCondition(schema, q + ".");
        arms.push_back({"Select " + q + ".rowid as zarvel_row, " + q + ".* from " + from,
                        "Select count(*) from " + from,
                        3,
                        true,
                        {}});
    }
    if (arms.empty()) {
        query.setSql("Select * from " + q + " Where 1=2");
        return;
    }

    // The count: the whole parts, side by side, by the index's counter; the others by their
    // own queries. The "?" stay in the order of the rows' query.
    std::string rows;
    std::string count;
    std::string wholeParts;
    const auto addTerm = [&count](const std::string& term) {
        count += (count.empty() ? "Select " : " + ") + term;
    };
    const auto flushWholeParts = [&] {
        if (wholeParts.empty()) return;
        addTerm(std::string(db::kCountMatchesFunction) + "(" + wholeParts + ")");
        wholeParts.clear();
    };
    for (std::size_t i = 0; i < arms.size(); ++i) {
        rows += (i == 0 ? "" : " union all ") + arms[i].rows;
        if (!arms[i].whole.empty()) {
            wholeParts += (wholeParts.empty() ? "'" : ", '") + arms[i].whole + "', ?";
        } else {
            flushWholeParts();
            addTerm("(" + arms[i].count + ")");
        }
    }
    flushWholeParts();
    // Each part yields its rows in rowid order, so the union is a merge, read no further than
    // the page needs.
    query.setSql(rows + " order by 1");
    query.setCountSql(count + " as n");
    for (const Arm& arm : arms) {
        for (int i = 0; i < arm.phrases; ++i) query.addParameter(arm.scanned ? phrase : match);
    }
}

}  // namespace

void setSearchResultsQuery(db::Query& query, const Schema& schema, std::string_view scopeIds,
                           const std::string& phrase) {
    const db::SearchIndexLayout* index = query.database().searchIndex();
    const std::optional<std::string> match = db::indexPhrase(phrase);
    if (index != nullptr && match) {
        if (scopeIds == "-1") {
            setIndexed(query, schema, *index, std::nullopt, *match, phrase);
            return;
        }
        if (const auto scope = scopeList(scopeIds)) {
            setIndexed(query, schema, *index, scope, *match, phrase);
            return;
        }
    }
    setScan(query, schema, scopeIds, phrase);
}

}  // namespace zarvel::content
