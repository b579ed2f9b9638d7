#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/kept_pages.h"
#include "app/core/reader_settings.h"
#include "app/core/schema.h"
#include "app/core/viewer_state.h"
#include "app/db/database.h"
#include "app/db/import_progress.h"
#include "app/db/search_index/background_index_build.h"
#include "app/db/search_index/search_index_file.h"
#include "content/content_builder.h"
#include "content/page_document.h"
#include "content/reader_views.h"
#include "page/start_page.h"

namespace zarvel::engine {

// The reader without its window: settings, schema, database and viewer state, and the
// operations the window's handlers run. The desktop reader and the command line both drive it.
class Reader {
public:
    struct Options {
        std::filesystem::path dataFolder;
        std::filesystem::path cacheFolder;      // empty: the user's cache folder
        std::filesystem::path startPageFolder;  // empty: the private folder for the data folder
        db::ImportProgress progress;            // while an Access snapshot is built
        // Without a current search index, searches scan until one is built. The desktop
        // reader builds it in the background (a long collection takes half a minute); a
        // command that shows one page only uses an index that is there.
        bool buildSearchIndex = true;
        // The index looked for at the first search, not at start-up: a command that may show
        // a page without a search then reads nothing of it.
        bool searchIndexWhenSearched = false;
        // The page files that came with the program, for a data folder that lacks some of
        // them; nothing: the data folder's own are used as they are.
        std::optional<std::filesystem::path> sharedFolder;
        // Called once, when the first page has been filled: its content is in and its address
        // recorded (the start-up benchmark times the reader to then).
        std::function<void()> firstFilled;
        // What the reader chose in the settings dialog, over the collection's settings.ini;
        // nothing chosen keeps the collection's.
        ReaderChoices choices;
        // Where the reader keeps the favourites and the history of this collection
        // (keptPagesFolder); nothing: none are kept, and their pages show empty lists.
        std::optional<std::filesystem::path> keptPagesFolder;
        // The page to open first, as the parameters of its address ("?id=12?showId=345");
        // nothing: the page shown last, when the reader keeps one, else the start page.
        std::optional<std::string> firstPage;
    };

    // Start-up: fixed paths, settings, schema names, the database.
    explicit Reader(const Options& options);

    ViewerState& state() { return state_; }
    const Schema& schema() const { return schema_; }
    const ReaderSettings& settings() const { return settings_; }
    // How this reader searches: the rule (also of find in the page) and the suggestions.
    const SearchChoices& searchChoices() const { return searchChoices_; }
    // The database; another one once a damaged copy of an Access file has been read again.
    const db::Database& database() const { return *db_; }

    // The search index of this collection's database, built or not; another one once a
    // damaged copy of an Access file has been read again.
    const db::SearchIndexFile& searchIndexFile() const { return *indexFile_; }

    // Builds the search index now unless it is current (SearchIndexFile::build); a copy of an
    // Access file found damaged meanwhile is read again from the Access file first. Returns
    // whether it was built.
    bool buildSearchIndex(const db::IndexProgress& progress);

    // Activation's file work: the scope list's entries, the paging reset, and the menu page
    // when it is missing. Returns the scope entries.
    std::vector<page::ScopeEntry> activate();

    // Writes the start page; returns its address for the browser.
    std::string showBaseContent();

    // Writes the start page; returns the address of the page to open first (Options::firstPage,
    // else the one shown last, else the start page).
    std::string openingAddress();

    // The home button: leaves search mode and writes the start page again.
    std::string home();

    // The start page's address; a page's address is this followed by its parameters.
    std::string startPageAddress() const;

    // One fill of the shown page, after its load (the breadcrumb is started afresh).
    void fillAfterLoad(content::PageDocument& document, const content::SearchBox& box);

    // What the page filled last is about, in plain text (content::pageTitle): empty before the
    // first fill and on the latest questions.
    const std::string& pageTitle() const { return pageTitle_; }

    // The collection's name: the title that its settings give it ([Reader] title), else the
    // name of its data folder, or of the folder that holds it when that is called "data".
    std::string collectionName() const;

    // Called each time a fill has ended with its page's content in and its address recorded.
    void onEachFill(std::function<void()> filled) { eachFill_ = std::move(filled); }

    // The favourites and the history; null when none are kept.
    const KeptPages* favourites() const { return favourites_.get(); }
    const KeptPages* history() const { return history_.get(); }
    // Whether the shown page is a favourite; nothing when it cannot be one (not a question or
    // a subject) or none are kept.
    std::optional<bool> shownIsFavourite() const;
    // Adds the shown page to the favourites or removes it; its new state, nothing when it
    // cannot be one. A favourites file that cannot be written is a Failure, with the change
    // kept for this run.
    std::optional<bool> toggleFavourite();
    // Whether the pages read go into the history (on unless told).
    void setKeepHistory(bool keep);
    // Where the favourites, the history and the last page are kept; nothing when they are not.
    const std::optional<std::filesystem::path>& keptPagesFolder() const { return keptFolder_; }
    // The address of a view (content::ReaderView) for the browser.
    std::string viewAddress(content::ReaderView view) const;

    // The search command; false (and nothing done) when the phrase is too short.
    bool search(content::PageDocument& document, const content::SearchBox& box,
                std::int32_t scopeId);

    std::optional<std::string> back();
    std::optional<std::string> forward();

    // A new load of the page has begun: a fill of the page shown before, still waiting for
    // the page's answer, records nothing.
    void loadStarted();

    // After a link that cannot be shown: the address to return to, as back and forward go to
    // one (the position in the history stays). Never an address that cannot be shown: the entry
    // before it then, else the start page.
    std::string returnAfterBadLink();

private:
    void insertHtml(content::PageDocument& document, const content::SearchBox& box);
    void fill(content::PageDocument& document, const content::SearchBox& box);
    // Attaches the index once its background build has finished.
    void adoptSearchIndex();

    // The database, and the builder of the pages on it.
    void openDatabase();
    // That the database holds what the settings name.
    void checkSchema();
    // Its search index file, looked for at once unless the options say at the first search.
    void openSearchIndex();
    // Attached when current, else built in the background when asked for.
    void lookForSearchIndex();
    void attachSearchIndex(db::SearchIndexLayout layout);
    // The favourites and the history, when they are kept.
    void openKeptPages(const std::filesystem::path& folder);
    // What an address of a view asks to be done to them.
    void doViewAction(const content::PageParameters& parameters);
    // Once a page is recorded: what it is as a kept page, and into the history with it.
    void keepShownPage(const content::PageParameters& parameters);
    // The parameters of the page shown last, for the next run.
    void keepLastPage(const std::string& address);

    // Runs a step that reads the database (see reader.cpp).
    template <class Step>
    decltype(auto) answering(Step&& step);
    // Puts a cache file aside after a failure of a step, so that the step can run again
    // without it; false when there is none left to suspect.
    bool setCacheAside(const db::SqliteFailure& failure);
    // The outcome of a step run again without a suspected cache file.
    void stepSucceeded();
    void stepFailedAgain();
    // The copy of the Access file put aside after a failure that no check traced to it, and
    // read again; false when it is not to be suspected.
    bool suspectCopy(std::string_view why);
    // The copy of the Access file removed and read again: found damaged, or suspected.
    void readCopyAgain(std::string_view why, bool found);

    ViewerState state_;
    Schema schema_;
    ReaderSettings settings_;
    SearchChoices searchChoices_;
    std::unique_ptr<db::Database> db_;
    std::unique_ptr<content::ContentBuilder> builder_;
    std::function<void()> firstFilled_;
    std::string pageTitle_;
    std::function<void()> eachFill_;
    std::uint64_t loads_ = 0;  // loads begun so far
    db::Database::Options dbOptions_;
    bool buildSearchIndex_ = true;
    bool indexWhenSearched_ = false;
    bool indexLookedFor_ = false;
    // The index detached after a failure that the page checks did not trace to it, while the
    // step runs again without it.
    struct Suspect {
        std::filesystem::path file;
        db::SearchIndexLayout layout;
        std::string failure;
    };
    std::optional<Suspect> suspect_;
    bool copyReadAgain_ = false;  // in this run
    // The failure for which the copy was read again, until a step tells whose it was.
    std::optional<std::string> copySuspect_;
    std::unique_ptr<db::SearchIndexFile> indexFile_;
    std::unique_ptr<KeptPages> favourites_;
    std::unique_ptr<KeptPages> history_;
    bool keepHistory_ = true;
    bool historyFailed_ = false;  // said once a run
    content::ViewSources views_;
    std::optional<KeptPage> shown_;  // the page shown, when it can be kept
    std::optional<std::filesystem::path> keptFolder_;
    std::optional<std::filesystem::path> lastPageFile_;
    std::string lastPage_;  // as its file holds it
    std::optional<std::string> firstPage_;
    std::unique_ptr<db::BackgroundIndexBuild> indexBuild_;  // destroyed first: it stops the build
};

}  // namespace zarvel::engine
