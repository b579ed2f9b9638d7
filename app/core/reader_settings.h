#pragma once

#include <optional>
#include <string>

#include "app/core/search_rule.h"

namespace zarvel {

class IniFile;

// The [Reader] section of settings.ini: what the reader itself needs beyond the schema.
struct ReaderSettings {
    // Addresses of the source site that answers link to; removed so the links stay local.
    std::string sourcePrefix1 = "http://www.qa-archive.example/persian/squestions/";
    std::string sourcePrefix2 = "http://qa-archive.example/persian/squestions/";

    // The author credits shown below a search for the trigger word.
    std::string creditText =
        "این نرم‌افزار را گروه زارول ساخته است";
    std::string creditEmail = "team@zarvel.example";
    std::string creditSite = "https://zarvel.example/";

    // The collection's name in the titles of the web edition's pages; empty, the title of
    // its menu page.
    std::string title;

    // The code page of the text of an Access 97 (Jet 3) file, for files whose text was written
    // in another one than their header declares; 0 reads each file in the one it declares.
    int jet3CodePage = 0;

    // The rule of the search, the marks and find in the page: search_folding=letters keeps
    // only the yeh and kaf folds; the full rule by default (search_rule.h).
    text::SearchFolding searchFolding = text::SearchFolding::Full;

    // Titles offered under the search box while one types; suggestions=0 turns them off.
    bool suggestions = true;
};

// What a reader chose for themselves, where they did; nothing keeps the collection's default.
struct ReaderChoices {
    std::optional<text::SearchFolding> searchFolding;
    std::optional<bool> suggestions;
};

// How one reader searches: their own choice where they made one, else the collection's.
struct SearchChoices {
    text::SearchFolding folding = text::SearchFolding::Full;
    bool suggestions = true;
};
SearchChoices searchChoices(const ReaderSettings& collection, const ReaderChoices& reader);

// Keys that are absent keep their defaults; a key given empty is taken as empty, except
// jet3_code_page, search_folding and suggestions, which then keep theirs. A jet3_code_page
// that is no Windows code page fails, and so do a search_folding other than letters or full
// and a suggestions other than 0 or 1.
ReaderSettings readReaderSettings(const IniFile& settings);

}  // namespace zarvel
