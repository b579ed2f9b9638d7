#pragma once

#include <string_view>

#include <sqlite3.h>

#include "app/core/search_rule.h"

namespace zarvel::db {

// Name of the collation that sorts titles in Persian alphabetical order.
inline constexpr std::string_view kPersianCollation = "zarvel_fa";

// SQLite's grammar keeps "left" for joins, so the queries' Left(text, n) is called by this name.
inline constexpr std::string_view kLeftFunction = "zarvel_left";

// What the reader's queries call beyond plain SQLite:
//  - zarvel_left(text, n): the first n characters, Left(text, n) of the queries;
//  - collation zarvel_fa: the order of ICU's collator for "fa" (persian_order.h for most
//    titles, the collator itself for the rest);
//  - zarvel_contains(text, phrase): the phrase occurs in the text by the search's rule (the
//    full rule, or the yeh and kaf folds with Latin letters case-folded as LIKE does); "%" and
//    "_" are plain characters. Null text gives Null, like LIKE.
void registerReaderFunctions(sqlite3* db, text::SearchFolding folding);

// zarvel_contains alone, for the search's counting connections.
void registerContainsFunction(sqlite3* db, text::SearchFolding folding);

}  // namespace zarvel::db
