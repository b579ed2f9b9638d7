#include "app/db/search_index/search_sql.h"

#include <algorithm>
#include <iterator>

#include "app/core/scope_list.h"
#include "app/db/database.h"
#include "app/db/query.h"
#include "app/db/search_index/found_rows.h"
#include "app/db/search_index/index_phrase.h"
#include "app/db/search_index/index_tables.h"
#include "app/db/search_index/match_counter.h"

namespace zarvel::db {

namespace {

// The phrase tested on the three columns of a row, as the scan tests it.
std::string containsCondition(const SearchColumns& columns, const std::string& table) {
    const auto column = [&](const std::string& c) { return table + "`" + c + "`"; };
    return "(zarvel_contains(" + column(columns.titleCol) + ", ?) or zarvel_contains(" +
           column(columns.textCol) + ", ?) or zarvel_contains(" + column(columns.answerCol) +
           ", ?))";
}

struct Arm {
    std::string rows;     // the rowid as zarvel_row, then every column of the question
    std::string count;    // the number of those rows
    int phrases = 0;      // its first "?": the phrase, tested on each row
    bool match = false;   // then the FTS5 match
    std::string whole;    // the FTS5 table whose every match is a row, counted on its own
    bool tested = false;  // the whole part's matches are tested with the phrase
};

// The rows of each part that the scope touches: all of them when the scope holds every subject
// of the part, else those of the scope's subjects in it. When `tested`, the phrase is longer
// than one trigram: the rows that hold its trigrams are each tested with the phrase, whose "?"
// come before the match's, as the index's counter takes them.
std::vector<Arm> partArms(const SearchColumns& columns, const SearchIndexLayout& index,
                          const PartSubjects& subjects,
                          const std::optional<std::vector<std::int64_t>>& scope, bool tested) {
    const std::string& q = columns.questionsTable;
    const std::string test = tested ? containsCondition(columns, q + ".") + " and " : "";
    const std::string zs(kSearchSchema);
    const std::string subject = q + "." + columns.subjectCol;
    std::vector<Arm> arms;
    for (std::size_t p = 0; p < index.parts.size(); ++p) {
        const SearchIndexLayout::Part& part = index.parts[p];
        const std::string& t = part.table;
        std::optional<std::vector<std::int64_t>> within;  // nothing: the whole part
        if (scope) {
            if (part.remainder) {
                within = *scope;
            } else {
                const std::vector<std::int64_t>& held = subjects.at(p);
                std::vector<std::int64_t> both;
                std::set_intersection(scope->begin(), scope->end(), held.begin(), held.end(),
                                      std::back_inserter(both));
                if (both.empty()) continue;
                if (both.size() < held.size()) within = std::move(both);
            }
        }
        Arm arm;
        arm.match = true;
        arm.phrases = tested ? 3 : 0;
        arm.tested = tested;
        if (!within) {
            arm.rows = "Select " + t + ".rowid as zarvel_row, " + q + ".* from " + zs + "." + t +
                       (tested ? " join " : " left join ") + q + " on " + q + ".rowid = " + t +
                       ".rowid Where " + test + t + " match ?";
            arm.whole = t;
        } else {
            const std::string from = zs + "." + t + " join " + q + " on " + q + ".rowid = " + t +
                                     ".rowid Where " + test + t + " match ? and " + subject +
                                     " in (" + scopeListText(*within) + ")";
            arm.rows = "Select " + t + ".rowid as zarvel_row, " + q + ".* from " + from;
            arm.count = "Select count(*) from " + from;
        }
        arms.push_back(std::move(arm));
    }
    return arms;
}

// The rows the index leaves out, in the scope, tested as the scan tests them.
Arm oddRowsArm(const SearchColumns& columns,
               const std::optional<std::vector<std::int64_t>>& scope) {
    const std::string& q = columns.questionsTable;
    std::string from = q + " Where " + q + ".rowid in (Select row from " +
                       std::string(kSearchSchema) + "." + std::string(kOddRowsTable) + ")";
    if (scope)
        from += " and " + q + "." + columns.subjectCol + " in (" + scopeListText(*scope) + ")";
    from += " and " + containsCondition(columns, q + ".");
    return {"Select " + q + ".rowid as zarvel_row, " + q + ".* from " + from,
            "Select count(*) from " + from,
            3,
            false,
            {},
            false};
}

// The count: the whole parts, side by side, by the index's counter; the others by their own
// queries. The "?" stay in the order of the rows' query.
std::string countOf(const std::vector<Arm>& arms) {
    std::string count;
    std::string wholeParts;
    const auto addTerm = [&count](const std::string& term) {
        count += (count.empty() ? "Select " : " + ") + term;
    };
    const auto flushWholeParts = [&] {
        if (wholeParts.empty()) return;
        addTerm(std::string(kCountMatchesFunction) + "(" + wholeParts + ")");
        wholeParts.clear();
    };
    for (const Arm& arm : arms) {
        if (!arm.whole.empty()) {
            // The table, the phrase three times (Null when it is not tested), the match.
            wholeParts += (wholeParts.empty() ? "'" : ", '") + arm.whole +
                          (arm.tested ? "', ?, ?, ?, ?" : "', Null, Null, Null, ?");
        } else {
            flushWholeParts();
            addTerm("(" + arm.count + ")");
        }
    }
    flushWholeParts();
    return count + " as n";
}

}  // namespace

void setScanSearch(Query& query, const SearchColumns& columns, std::string_view scopeIds,
                   const std::string& phrase) {
    std::string sql = "Select * from " + columns.questionsTable + " Where ";
    if (scopeIds != "-1") {
        // The list holds only whole numbers that the subtree walk wrote.
        sql += columns.subjectCol + " in (" + std::string(scopeIds) + ") and ";
    }
    sql += containsCondition(columns, "");
    query.setSql(std::move(sql));
    // Counted on several threads when the counter can read the scope list.
    if (query.database().countsScanInParallel() && scopeIds == "-1") {
        query.setCountSql("Select " + std::string(kCountScanFunction) + "(Null, ?, ?, ?) as n");
    } else if (query.database().countsScanInParallel() && parseScopeList(scopeIds)) {
        query.setCountSql("Select " + std::string(kCountScanFunction) + "('" +
                          std::string(scopeIds) + "', ?, ?, ?) as n");
    }
    for (int i = 0; i < 3; ++i) query.addParameter(phrase);
}

void setIndexedSearch(Query& query, const SearchColumns& columns, const SearchIndexLayout& index,
                      const std::optional<std::vector<std::int64_t>>& scope,
                      const std::string& match, const std::string& phrase) {
    // Only a scope needs them.
    const PartSubjects none;
    const PartSubjects& subjects = scope ? query.database().searchIndexSubjects() : none;
    std::vector<Arm> arms = partArms(columns, index, subjects, scope,
                                     !indexMatchIsExact(phrase, query.database().folding()));
    if (index.oddRows) arms.push_back(oddRowsArm(columns, scope));
    if (arms.empty()) {
        query.setSql("Select * from " + columns.questionsTable + " Where 1=2");
        return;
    }
    // Each part yields its rows in rowid order, so the union is a merge, read no further than
    // the page needs.
    std::string rows;
    for (const Arm& arm : arms) rows += (rows.empty() ? "" : " union all ") + arm.rows;
    query.setSql(rows + " order by 1");
    query.setCountSql(countOf(arms));
    for (const Arm& arm : arms) {
        for (int i = 0; i < arm.phrases; ++i) query.addParameter(phrase);
        if (arm.match) query.addParameter(match);
    }
}

void setWordListSearch(Query& query, const SearchColumns& columns, const SearchIndexLayout& index,
                       const std::string& phrase) {
    const std::string& q = columns.questionsTable;
    // The found rows lead, in rowid order, each row looked up by its rowid.
    const std::string found(kFoundRowsTable);
    std::string rows = "Select " + found + ".row as zarvel_row, " + q + ".* from " + found +
                       " cross join " + q + " on " + q + ".rowid = " + found + ".row Where " +
                       found + ".phrase = ?";
    std::string count = "Select (Select count(*) from " + found + " Where phrase = ?)";
    int phrases = 1;
    if (index.oddRows) {
        const Arm odd = oddRowsArm(columns, std::nullopt);
        rows += " union all " + odd.rows;
        count += " + (" + odd.count + ")";
        phrases += odd.phrases;
    }
    query.setSql(rows + " order by 1");
    query.setCountSql(count + " as n");
    for (int i = 0; i < phrases; ++i) query.addParameter(phrase);
}

}  // namespace zarvel::db
