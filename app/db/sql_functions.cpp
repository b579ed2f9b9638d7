#include "app/db/sql_functions.h"

#include <memory>
#include <optional>
#include <string>

#include "app/core/failure.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"
#include "app/core/utf8.h"
#include "app/db/icu_library.h"
#include "app/db/persian_order.h"
#include "app/db/search_index/folded_search.h"
#include "app/db/sqlite_handle.h"

namespace zarvel::db {

namespace {

std::string_view textArg(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p == nullptr ? std::string_view{}
                        : std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

void leftFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    const std::string_view s = textArg(argv[0]);
    const std::string_view left = text::leftCharacters(s, n < 0 ? 0 : static_cast<std::size_t>(n));
    sqlite3_result_text(ctx, left.data(), static_cast<int>(left.size()), SQLITE_TRANSIENT);
}

// What zarvel_contains is registered with: the rule, and whether stored text is UTF-8 (the
// database's encoding), so that the text is read as it lies in the page: sqlite3_value_text
// would first copy every answer to add a terminating zero. Other values take the text form.
struct ContainsRule {
    text::SearchFolding folding;
    bool utf8;
};

std::string_view haystackArg(const ContainsRule& rule, sqlite3_value* v) {
    if (sqlite3_value_type(v) != SQLITE_TEXT || !rule.utf8) return textArg(v);
    const auto* p = static_cast<const char*>(sqlite3_value_blob(v));
    return p == nullptr ? std::string_view{}
                        : std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)));
}

void containsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto& rule = *static_cast<const ContainsRule*>(sqlite3_user_data(ctx));
    // The phrase is the same for every row of a statement: it is prepared once.
    const auto* needle = static_cast<const SearchNeedle*>(sqlite3_get_auxdata(ctx, 1));
    if (needle == nullptr) {
        auto* made = new SearchNeedle(textArg(argv[1]), rule.folding);
        sqlite3_set_auxdata(ctx, 1, made, [](void* p) { delete static_cast<SearchNeedle*>(p); });
        // SQLite may drop the value at once; then it only serves this row.
        needle = static_cast<const SearchNeedle*>(sqlite3_get_auxdata(ctx, 1));
        if (needle == nullptr) {
            const SearchNeedle once(textArg(argv[1]), rule.folding);
            sqlite3_result_int(ctx, once.foundIn(haystackArg(rule, argv[0])) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, needle->foundIn(haystackArg(rule, argv[0])) ? 1 : 0);
}

// The collation of one connection: the titles the table of persian_order.h places, without
// ICU; the others by ICU's collator, opened for them when first needed.
class PersianCollation {
public:
    PersianCollation() = default;
    PersianCollation(const PersianCollation&) = delete;
    PersianCollation& operator=(const PersianCollation&) = delete;
    ~PersianCollation() {
        if (collator_ != nullptr) icu::functions().collatorClose(collator_);
    }

    int compare(std::string_view a, std::string_view b) {
        if (const std::optional<int> placed = comparePersianTitles(a, b)) return *placed;
        if (collator_ == nullptr && !failed_) open();
        if (collator_ != nullptr) {
            UErrorCode status = U_ZERO_ERROR;
            const UCollationResult r = icu::functions().collatorCompareUtf8(
                collator_, a.data(), static_cast<int32_t>(a.size()), b.data(),
                static_cast<int32_t>(b.size()), &status);
            if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
        }
        // Titles the collator calls equal still get one fixed order.
        return a.compare(b);
    }

private:
    void open() {
        try {
            const icu::Functions& icu = icu::functions();
            UErrorCode status = U_ZERO_ERROR;
            UCollator* collator = icu.collatorOpen("fa", &status);
            if (U_FAILURE(status)) {
                throw Failure(std::string("Cannot open the Persian collator: ") +
                              icu.errorName(status));
            }
            collator_ = collator;
        } catch (const Failure& e) {
            // A sort cannot fail: the titles it cannot place go by their bytes, said once.
            failed_ = true;
            messages::error(std::string(e.what()) + "; titles are sorted by their codes");
        }
    }

    UCollator* collator_ = nullptr;
    bool failed_ = false;
};

int persianCompare(void* collation, int lenA, const void* a, int lenB, const void* b) {
    return static_cast<PersianCollation*>(collation)->compare(
        std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(lenA)),
        std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lenB)));
}

void registerPersianCollation(sqlite3* db) {
    auto collation = std::make_unique<PersianCollation>();
    const int rc = sqlite3_create_collation_v2(
        db, std::string(kPersianCollation).c_str(), SQLITE_UTF8, collation.get(), persianCompare,
        [](void* p) { delete static_cast<PersianCollation*>(p); });
    check(rc, db, "Cannot register the Persian collation");
    // SQLite owns it now, and deletes it with the connection.
    (void)collation.release();
}

void collationNeeded(void*, sqlite3* db, int, const char* name) {
    // Collation names are ASCII without regard to case, as SQLite compares them.
    if (name == nullptr || !text::equalsIgnoringAsciiCase(name, kPersianCollation)) return;
    try {
        registerPersianCollation(db);
    } catch (const Failure& e) {
        // The statement that asked for it then fails as one naming an unknown collation.
        messages::error(e.what());
    }
}

}  // namespace

void registerReaderFunctions(sqlite3* db, text::SearchFolding folding) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    check(sqlite3_create_function_v2(db, std::string(kLeftFunction).c_str(), 2, kFlags, nullptr,
                                     leftFunction, nullptr, nullptr, nullptr),
          db, "Cannot register the Left function");
    registerContainsFunction(db, folding);

    // The collation only once a statement sorts by it; ICU only for titles it cannot place
    // alone.
    check(sqlite3_collation_needed(db, nullptr, collationNeeded), db,
          "Cannot register the Persian collation");
}

void registerContainsFunction(sqlite3* db, text::SearchFolding folding) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    bool utf8 = false;
    {
        Statement encoding = prepare(db, "PRAGMA encoding");
        utf8 =
            sqlite3_step(encoding.get()) == SQLITE_ROW && columnText(encoding.get(), 0) == "UTF-8";
    }
    // SQLite owns the rule from here, and destroys it itself when the registration fails.
    check(sqlite3_create_function_v2(
              db, "zarvel_contains", 2, kFlags, new ContainsRule{folding, utf8}, containsFunction,
              nullptr, nullptr, [](void* p) { delete static_cast<ContainsRule*>(p); }),
          db, "Cannot register zarvel_contains");
}

}  // namespace zarvel::db
