#include "page/start_page.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/cp1256.h"
#include "app/core/failure.h"
#include "app/core/schema.h"
#include "app/core/text_rules.h"
#include "app/core/viewer_state.h"
#include "app/db/query.h"
#include "page/menu_generator.h"
#include "page/page_files.h"
#include "page/page_template.h"
#include "page/start_page_stamp.h"

namespace zarvel::page {

namespace {

// A path as pages carry it, percent-encoded ASCII: it holds no byte that the page's own
// placeholders or backslashes are made of, nor any that Windows-1256 spells differently.
bool isPlainAddress(std::string_view s) {
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || c == '[' || c == ']' || c == ':' || c == '\\') return false;
    }
    return true;
}

// The three replacements at once, on the Windows-1256 bytes of the menu page: with plain
// paths they cannot meet or overlap, so one pass gives what three in turn would.
std::string startPageBytes(std::string_view menu, std::string_view appDir,
                           std::string_view indexPath) {
    std::string out;
    // The paths make the page longer: room for twice the menu, of which only the part written
    // is ever touched.
    out.reserve(menu.size() * 2);
    // The next bracket and the next backslash, each sought on its own (a page has few of
    // either, and one byte is found fastest).
    std::size_t bracket = menu.find('[');
    std::size_t backslash = menu.find('\\');
    std::size_t from = 0;
    for (;;) {
        if (bracket != std::string_view::npos && bracket < from) bracket = menu.find('[', from);
        if (backslash != std::string_view::npos && backslash < from) {
            backslash = menu.find('\\', from);
        }
        const std::size_t at = std::min(bracket, backslash);
        if (at == std::string_view::npos) break;
        out.append(menu.substr(from, at - from));
        if (menu[at] == '\\') {
            out += '/';
            from = at + 1;
        } else if (menu.substr(at, kAppDirPlaceholder.size()) == kAppDirPlaceholder) {
            out.append(appDir);
            from = at + kAppDirPlaceholder.size();
        } else if (menu.substr(at, kIndexPathPlaceholder.size()) == kIndexPathPlaceholder) {
            out.append(indexPath);
            from = at + kIndexPathPlaceholder.size();
        } else {
            out += '[';
            from = at + 1;
        }
    }
    out.append(menu.substr(from));
    return out;
}

// The start page's stamp being made. Its file is made before the menu page is read, and its
// time is the files' clock then: a file last changed before it gets another time at any later
// change, so its stamp tells a change. A file changed since, or within the coarseness of its
// file system's times, may change again without a new time and stays unstamped until a later
// start.
class PendingStamp {
public:
    explicit PendingStamp(std::filesystem::path file)
        : file_(std::move(file)), temp_(file_.string() + ".XXXXXX") {
        fd_ = ::mkstemp(temp_.data());
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) fail();
        made_ = st.st_mtim;
    }
    ~PendingStamp() {
        if (fd_ < 0) return;
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
    PendingStamp(const PendingStamp&) = delete;
    PendingStamp& operator=(const PendingStamp&) = delete;

    // Changed before it, by `margin` seconds at least.
    bool settled(const FileStamp& s, std::time_t margin) const {
        const auto before = [&](const std::timespec& t) {
            return t.tv_sec + margin < made_.tv_sec ||
                   (t.tv_sec + margin == made_.tv_sec && t.tv_nsec < made_.tv_nsec);
        };
        return before(s.modified) && before(s.changed);
    }

    void commit(std::string_view text) {
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd_, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail();
            written += static_cast<std::size_t>(n);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 || ::rename(temp_.c_str(), file_.c_str()) != 0) {
            const int saved = errno;
            ::unlink(temp_.c_str());
            errno = saved;
            fail();
        }
    }

private:
    [[noreturn]] void fail() const {
        throw Failure("Cannot write " + file_.string() + ": " + std::strerror(errno));
    }

    std::filesystem::path file_;
    std::string temp_;
    int fd_ = -1;
    std::timespec made_{};
};

// The stamp's text; nothing when there is none to read (a stamp is only ever a help).
std::optional<std::string> readStamp(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || text.size() > (1 << 20)) {
            ::close(fd);
            if (n < 0 || text.size() > (1 << 20)) return std::nullopt;
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// The start page as its stamp says it was made, when the menu page, the start page and the
// paths are all as they were then.
bool startPageHolds(const ViewerPaths& paths, PageTexts& pages,
                    const std::filesystem::path& stampFile) {
    const std::optional<std::string> text = readStamp(stampFile);
    if (!text) return false;
    std::optional<StartPageMaking> made = parseStartPageStamp(*text);
    if (!made || made->dataDir != paths.dataDir || made->indexPath != paths.indexPath) return false;
    if (stampOfFile(paths.menuPagePath) != made->menu) return false;
    struct stat st {};
    if (::lstat(paths.indexFile.c_str(), &st) != 0 || stampOf(st) != made->page) return false;
    pages.startPageElements = std::move(made->elements);
    return true;
}

}  // namespace

bool createBaseContent(const ViewerPaths& paths, PageTexts& pages) {
    const std::filesystem::path stampFile = startPageStampFile(paths.indexFile);
    if (startPageHolds(paths, pages, stampFile)) return false;

    PendingStamp stamp(stampFile);
    FileStamp menu;
    std::string bytes = LoadBytesFromFile(paths.menuPagePath, &menu);
    if (isPlainAddress(paths.dataDir) && isPlainAddress(paths.indexPath)) {
        bytes = startPageBytes(bytes, paths.dataDir, paths.indexPath);
    } else {
        std::string html = text::decodeCp1256(bytes);
        html = text::replaceAll(html, kAppDirPlaceholder, paths.dataDir);
        html = text::replaceAll(html, kIndexPathPlaceholder, paths.indexPath);
        html = text::replaceAll(html, "\\", "/");
        bytes = text::encodeCp1256(html);
    }
    pages.startPageElements = pageElementsOfCp1256(bytes);
    const std::optional<FileStamp> page = SaveBytesToFile(paths.indexFile, bytes);
    // The start page is ours, in a folder of our own; the menu page may be on a file system
    // that keeps times to two seconds.
    if (page && stamp.settled(menu, 2) && stamp.settled(*page, 0)) {
        stamp.commit(startPageStampText(
            {menu, *page, paths.dataDir, paths.indexPath, pages.startPageElements}));
    }
    return true;
}

bool ensureMenuPage(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                    PageTexts& pages) {
    std::error_code ec;
    if (std::filesystem::exists(paths.menuPagePath, ec)) return false;
    writeMenuPage(db, schema, paths, pages);
    return true;
}

void writeMenuPage(const db::Database& db, const Schema& schema, const ViewerPaths& paths,
                   PageTexts& pages) {
    MenuGenerator generator(db, schema, paths, pages);
    generator.createMenu();
    SaveToFile(paths.menuPagePath, pages.menuHtml);
}

std::vector<ScopeEntry> scopeEntries(const db::Database& db, const Schema& schema) {
    db::Query q(db);
    q.setSql("Select * from " + schema.subjectsTable + " Where " + schema.subjectParentCol +
             " = 0 order by " + schema.subjectPriorityCol);
    q.open();
    std::vector<ScopeEntry> entries = {{"همه گروه ها", "-1"}};
    for (; !q.eof(); q.next()) {
        entries.push_back(
            {q.valueAsText(schema.subjectTitleCol), q.fieldAsText(schema.subjectIdCol)});
    }
    return entries;
}

}  // namespace zarvel::page
