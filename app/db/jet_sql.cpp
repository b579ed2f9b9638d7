/*
 * Rewrites a query token by token. The text is cut into tokens that together give it back whole,
 * and `translate` copies them out in order, replacing or adding to the few that SQLite needs
 * otherwise. ORDER BY and LIMIT are added at the end. The reusable form goes through the same
 * pass, which then also numbers the parameters and collects the compared numbers. Tokens are views
 * into the query, so its characters must outlive them.
 */
#include "app/db/jet_sql.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "app/core/text_rules.h"
#include "app/db/sql_functions.h"

namespace zarvel::db {

namespace {

// Digits count as a Word, so 12 is one token and 1.5 is three. Quoted is a name in backquotes or
// double quotes, String a text in single quotes. Other is a single character.
enum class Kind { Space, Word, Quoted, String, Other };

struct Token {
    Kind kind;
    std::string_view text;
};

// Bytes from 0x80 up belong to words, so that a UTF-8 name is not split. The cast matters:
// `isalnum` is undefined for negative values.
bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

std::vector<Token> tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < sql.size()) {
        const std::size_t start = i;
        const char c = sql[i];
        Kind kind = Kind::Other;
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            kind = Kind::Space;
            while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])) != 0) ++i;
        } else if (isWordChar(c)) {
            kind = Kind::Word;
            while (i < sql.size() && isWordChar(sql[i])) ++i;
        } else if (c == '\'' || c == '`' || c == '"') {
            // A doubled quote inside stands for itself.
            kind = c == '\'' ? Kind::String : Kind::Quoted;
            ++i;
            // 'a''b' comes out as one token, quotes included. A quote that is not closed runs to
            // the end of the query.
            while (i < sql.size()) {
                if (sql[i] == c) {
                    if (i + 1 < sql.size() && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else {
            // One character at a time: "<=" gives "<" and "=", which `isComparedNumber` relies on.
            ++i;
        }
        tokens.push_back({kind, sql.substr(start, i - start)});
    }
    return tokens;
}

// A quoted name is no keyword, so a column written `order` does not start an ORDER BY.
bool isKeyword(const Token& t, std::string_view word) {
    return t.kind == Kind::Word && text::equalsIgnoringAsciiCase(t.text, word);
}

std::string_view bareName(const Token& t) {
    if (t.kind == Kind::Quoted && t.text.size() >= 2) return t.text.substr(1, t.text.size() - 2);
    return t.text;
}

// The next token that is not white space, from i on; tokens.size() when there is none.
std::size_t skipSpace(const std::vector<Token>& tokens, std::size_t i) {
    while (i < tokens.size() && tokens[i].kind == Kind::Space) ++i;
    return i;
}

// The table of a "Select [TOP n] * from <table> ..." query; empty for any other form.
std::string_view starSelectTable(const std::vector<Token>& tokens) {
    std::size_t i = skipSpace(tokens, 0);
    if (i >= tokens.size() || !isKeyword(tokens[i], "select")) return {};
    i = skipSpace(tokens, i + 1);
    if (i < tokens.size() && isKeyword(tokens[i], "top")) {
        // The inner call lands on the count, the outer one on what follows it. If the query ends
        // early, the index may pass the end, which the >= test below catches.
        i = skipSpace(tokens, skipSpace(tokens, i + 1) + 1);
    }
    if (i >= tokens.size() || tokens[i].text != "*") return {};
    i = skipSpace(tokens, i + 1);
    if (i >= tokens.size() || !isKeyword(tokens[i], "from")) return {};
    i = skipSpace(tokens, i + 1);
    if (i >= tokens.size() || (tokens[i].kind != Kind::Word && tokens[i].kind != Kind::Quoted)) {
        return {};
    }
    // One table only: neither a join nor a second table after a comma.
    const std::size_t next = skipSpace(tokens, i + 1);
    if (next < tokens.size() && tokens[next].text == ",") return {};
    // A join anywhere counts, even in a subquery: the form is then left without an added order.
    for (const Token& t : tokens) {
        if (isKeyword(t, "join")) return {};
    }
    return bareName(tokens[i]);
}

bool hasOrderBy(const std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!isKeyword(tokens[i], "order")) continue;
        const std::size_t by = skipSpace(tokens, i + 1);
        if (by < tokens.size() && isKeyword(tokens[by], "by")) return true;
    }
    return false;
}

bool containsName(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names) {
        if (text::equalsIgnoringAsciiCase(n, name)) return true;
    }
    return false;
}

// The previous token that is not white space; tokens.size() when there is none.
std::size_t previousNonSpace(const std::vector<Token>& tokens, std::size_t i) {
    while (i > 0) {
        --i;
        if (tokens[i].kind != Kind::Space) return i;
    }
    return tokens.size();
}

bool isDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the whole number at i is what a column is compared to: `name = 12`, nothing after
// it that would make it part of another number.
bool isComparedNumber(const std::vector<Token>& tokens, std::size_t i, std::int64_t& value) {
    // In "= -5" the token before 5 is "-", not "=", so the number stays in the text.
    if (tokens[i].kind != Kind::Word || !isDigits(tokens[i].text)) return false;
    const std::size_t eq = previousNonSpace(tokens, i);
    if (eq == tokens.size() || tokens[eq].text != "=") return false;
    // For "a <= 5" this finds "<", which is no name, so only plain equality passes. A word that
    // starts with a digit is refused too, which leaves "1=2" as it is.
    const std::size_t name = previousNonSpace(tokens, eq);
    if (name == tokens.size() ||
        !(tokens[name].kind == Kind::Quoted ||
          (tokens[name].kind == Kind::Word &&
           !std::isdigit(static_cast<unsigned char>(tokens[name].text[0]))))) {
        return false;
    }
    if (i + 1 < tokens.size() && tokens[i + 1].text == ".") return false;
    // A number too large for 64 bits fails here and stays in the text as written.
    const auto r = std::from_chars(tokens[i].text.data(),
                                   tokens[i].text.data() + tokens[i].text.size(), value);
    return r.ec == std::errc();
}

std::string translate(const std::vector<Token>& tokens, const Dialect& dialect, RowOrder order,
                      ReusableSql* reusable) {
    const auto isTitle = [&](const Token& t) {
        return (t.kind == Kind::Word || t.kind == Kind::Quoted) &&
               containsName(dialect.titleColumns, bareName(t));
    };

    std::string out;
    out.reserve(256);
    int parameters = 0;
    // Counted ahead, because the values are numbered after all of the query's own parameters: "a =
    // ? and b = 5 and c = ?" becomes ?1, ?3 and ?2, with `firstValue` 3. A question mark inside a
    // string is part of that token and does not count.
    if (reusable != nullptr) {
        for (const Token& t : tokens) {
            if (t.text == "?") ++parameters;
        }
        reusable->firstValue = parameters + 1;
    }
    int parameter = 0;
    std::string_view limit;
    bool inOrderBy = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // Only the first TOP is taken, as there is one LIMIT to write: "Select Top 5 * from t"
        // gives "Select * from t ORDER BY rowid LIMIT 5" where t has rowids and the order matters.
        if (limit.empty() && isKeyword(t, "select")) {
            const std::size_t top = skipSpace(tokens, i + 1);
            const std::size_t count = skipSpace(tokens, top + 1);
            if (top < tokens.size() && isKeyword(tokens[top], "top") && count < tokens.size() &&
                tokens[count].kind == Kind::Word) {
                limit = tokens[count].text;
                out += t.text;
                i = count;  // the space after the count stays
                continue;
            }
        }
        if (isKeyword(t, "order")) {
            const std::size_t by = skipSpace(tokens, i + 1);
            if (by < tokens.size() && isKeyword(tokens[by], "by")) inOrderBy = true;
        } else if (inOrderBy && (isKeyword(t, "limit") || t.text == ")")) {
            inOrderBy = false;
        }
        // Only before a bracket, so that LEFT JOIN passes through unchanged.
        if (isKeyword(t, "left") && skipSpace(tokens, i + 1) < tokens.size() &&
            tokens[skipSpace(tokens, i + 1)].text == "(") {
            out += kLeftFunction;
            continue;
        }
        std::int64_t value = 0;
        if (reusable != nullptr && t.text == "?") {
            out += "?" + std::to_string(++parameter);
            continue;
        }
        // The value is stored first, so the list's size already counts it: after two parameters
        // the first value is ?3.
        if (reusable != nullptr && isComparedNumber(tokens, i, value)) {
            reusable->values.push_back(value);
            out += "?" + std::to_string(parameters + static_cast<int>(reusable->values.size()));
            continue;
        }
        out += t.text;
        // The collation goes right after the name, so a following "desc" still applies to it.
        if (inOrderBy && !isKeyword(t, "by") && isTitle(t)) {
            out += " COLLATE ";
            out += kPersianCollation;
        }
    }
    const std::string_view table = starSelectTable(tokens);
    // A table without rowid has no such column to sort by, and the query would fail.
    if (order == RowOrder::AsAsked && !table.empty() && !hasOrderBy(tokens) &&
        !containsName(dialect.tablesWithoutRowid, table)) {
        out += " ORDER BY rowid";
    }
    // SQLite takes LIMIT only after ORDER BY, so this comes last.
    if (!limit.empty()) {
        out += " LIMIT ";
        out += limit;
    }
    return out;
}

// Parameters written other ways than a bare "?" (?5, :name, @name, $name) would clash with
// the numbering.
bool hasOtherParameters(const std::vector<Token>& tokens) {
    // The word must follow directly: in "? and" a space token stands between, so that is a bare
    // parameter.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const std::string_view t = tokens[i].text;
        if ((t == "?" || t == ":" || t == "@" || t == "$") && tokens[i + 1].kind == Kind::Word)
            return true;
    }
    return false;
}

}  // namespace

std::string jetToSqlite(std::string_view jet, const Dialect& dialect, RowOrder order) {
    return translate(tokenize(jet), dialect, order, nullptr);
}

ReusableSql jetToReusableSqlite(std::string_view jet, const Dialect& dialect, RowOrder order) {
    const std::vector<Token> tokens = tokenize(jet);
    ReusableSql r;
    // Here the numbers stay in the text, and `values` stays empty.
    if (hasOtherParameters(tokens)) {
        r.sql = translate(tokens, dialect, order, nullptr);
    } else {
        r.sql = translate(tokens, dialect, order, &r);
        r.numbered = true;
    }
    return r;
}

}  // namespace zarvel::db
