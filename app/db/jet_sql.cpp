#include "jet_sql.h"

#include <cctype>

#include "sql_functions.h"

namespace zarvel::db {

namespace {

enum class Kind { Space, Word, Quoted, String, Other };

struct Token {
    Kind kind;
    std::string_view text;
};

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
            while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i])) != 0)
                ++i;
        } else if (isWordChar(c)) {
            kind = Kind::Word;
            while (i < sql.size() && isWordChar(sql[i]))
                ++i;
        } else if (c == '\'' || c == '`' || c == '"') {
            // A doubled quote inside stands for itself.
            kind = c == '\'' ? Kind::String : Kind::Quoted;
            ++i;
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
            ++i;
        }
        tokens.push_back({kind, sql.substr(start, i - start)});
    }
    return tokens;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool isKeyword(const Token& t, std::string_view word) {
    return t.kind == Kind::Word && equalsIgnoringCase(t.text, word);
}

std::string_view bareName(const Token& t) {
    if (t.kind == Kind::Quoted && t.text.size() >= 2)
        return t.text.substr(1, t.text.size() - 2);
    return t.text;
}

// The next token that is not white space, from i on; tokens.size() when there is none.
std::size_t skipSpace(const std::vector<Token>& tokens, std::size_t i) {
    while (i < tokens.size() && tokens[i].kind == Kind::Space)
        ++i;
    return i;
}

}  // namespace

std::string jetToSqlite(std::string_view jet, const std::vector<std::string>& titleColumns) {
    const std::vector<Token> tokens = tokenize(jet);
    const auto isTitle = [&](const Token& t) {
        if (t.kind != Kind::Word && t.kind != Kind::Quoted)
            return false;
        for (const std::string& col : titleColumns) {
            if (equalsIgnoringCase(bareName(t), col))
                return true;
        }
        return false;
    };

    std::string out;
    out.reserve(jet.size() + 32);
    std::string_view limit;
    bool inOrderBy = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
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
            if (by < tokens.size() && isKeyword(tokens[by], "by"))
                inOrderBy = true;
        } else if (inOrderBy && (isKeyword(t, "limit") || t.text == ")")) {
            inOrderBy = false;
        }
        out += t.text;
        if (inOrderBy && !isKeyword(t, "by") && isTitle(t)) {
            out += " COLLATE ";
            out += kPersianCollation;
        }
    }
    if (!limit.empty()) {
        out += " LIMIT ";
        out += limit;
    }
    return out;
}

}  // namespace zarvel::db
