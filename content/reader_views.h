#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/kept_pages.h"

namespace zarvel {
struct Schema;
namespace db {
class Database;
}
}  // namespace zarvel

namespace zarvel::content {

struct PageParameters;

// The reader's own pages, at addresses of their own ("?view=favourites"): the favourites, the
// history and the keys. They are filled as every page is, by the same cycle.
enum class ReaderView { None, Favourites, History, Shortcuts };

// The view an address asks for; None without one, or for a name the reader does not know.
ReaderView readerViewOf(const PageParameters& parameters);
// "favourites", ...: the value of "view" in its address.
std::string_view viewName(ReaderView view);
// Its title, in Persian.
std::string viewTitle(ReaderView view);

// The address parameters of a view ("?view=history"), and of its actions: an entry removed
// ("?view=favourites?remove=q17") and the history cleared ("?view=history?clear=1").
std::string viewAddress(ReaderView view);
// The address without the actions it carries.
std::string withoutViewActions(std::string_view address);
// What an address of a view asks to be done: the entry to remove, and whether to clear.
struct ViewAction {
    std::optional<KeptPageRef> remove;
    bool clear = false;
};
ViewAction viewActionOf(const PageParameters& parameters);

// Whether the parameters of an address ("?id=12?showId=345", "" for the start page) name a page
// that a later run can open again: whole numbers where the page reads them, one line, and no
// search results, which need the phrase of the search box.
bool isKeepableLastPage(std::string_view parameters);

// The page an address shows as it can be kept (a question or a subject, with its title and
// subject path as plain text); nothing for any other page, or for one the collection lacks.
std::optional<KeptPage> keptPageOf(const db::Database& db, const Schema& schema,
                                   const PageParameters& parameters);

// What the views show; a list that is not there shows as empty.
struct ViewSources {
    const KeptPages* favourites = nullptr;
    const KeptPages* history = nullptr;
    bool historyKept = true;
    std::int64_t now = 0;  // seconds since 1970: which day is today
};

// "12 دی 1405" in Persian digits: the day in the Persian calendar, in local time; "امروز" and
// "دیروز" for today and yesterday.
std::string dayLabel(std::int64_t time, std::int64_t now);

// Latin digits as Persian ones.
std::string persianDigits(std::string_view text);

}  // namespace zarvel::content
