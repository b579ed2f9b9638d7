#include "page/start_page_stamp.h"

#include <charconv>

#include "app/core/build_info.h"

namespace zarvel::page {

namespace {

// Raised whenever the start page is made otherwise from the same menu page.
constexpr int kStartPageRule = 1;

std::string firstLine() {
    return "zarvel start page " + std::string(build::kVersion) + " " +
           std::to_string(kStartPageRule) + "\n";
}

void appendNumber(std::string& out, std::int64_t n) {
    out += std::to_string(n);
    out += ' ';
}

void appendStamp(std::string& out, const FileStamp& s) {
    for (const std::int64_t n :
         {std::int64_t(s.device), std::int64_t(s.inode), std::int64_t(s.size), std::int64_t(s.mode),
          std::int64_t(s.links), std::int64_t(s.owner), std::int64_t(s.modified.tv_sec),
          std::int64_t(s.modified.tv_nsec), std::int64_t(s.changed.tv_sec),
          std::int64_t(s.changed.tv_nsec)}) {
        appendNumber(out, n);
    }
    out += '\n';
}

// A text field: its length, a line break, the bytes, a line break.
void appendText(std::string& out, std::string_view text) {
    out += std::to_string(text.size());
    out += '\n';
    out += text;
    out += '\n';
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool literal(std::string_view s) {
        if (text_.substr(at_, s.size()) != s) return false;
        at_ += s.size();
        return true;
    }
    bool number(std::int64_t& n, char end) {
        const char* first = text_.data() + at_;
        const char* last = text_.data() + text_.size();
        const auto [ptr, ec] = std::from_chars(first, last, n);
        if (ec != std::errc() || ptr == last || *ptr != end) return false;
        at_ += static_cast<std::size_t>(ptr - first) + 1;
        return true;
    }
    bool stamp(FileStamp& s) {
        std::int64_t n[10] = {};
        for (int i = 0; i < 10; ++i) {
            if (!number(n[i], ' ')) return false;
        }
        s.device = std::uint64_t(n[0]);
        s.inode = std::uint64_t(n[1]);
        s.size = std::uint64_t(n[2]);
        s.mode = std::uint32_t(n[3]);
        s.links = std::uint64_t(n[4]);
        s.owner = std::uint32_t(n[5]);
        s.modified = {static_cast<std::time_t>(n[6]), static_cast<long>(n[7])};
        s.changed = {static_cast<std::time_t>(n[8]), static_cast<long>(n[9])};
        return literal("\n");
    }
    bool field(std::string& out) {
        std::int64_t size = 0;
        if (!number(size, '\n') || size < 0 || std::uint64_t(size) > text_.size() - at_) {
            return false;
        }
        out.assign(text_.substr(at_, std::size_t(size)));
        at_ += std::size_t(size);
        return literal("\n");
    }
    bool atEnd() const { return at_ == text_.size(); }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::filesystem::path startPageStampFile(const std::filesystem::path& startPage) {
    return startPage.parent_path() / (startPage.stem().string() + ".stamp");
}

std::string startPageStampText(const StartPageMaking& m) {
    std::string out = firstLine();
    appendStamp(out, m.menu);
    appendStamp(out, m.page);
    appendText(out, m.dataDir);
    appendText(out, m.indexPath);
    appendText(out, m.elements.fault);
    out += std::to_string(m.elements.ids.size());
    out += '\n';
    for (const std::string& id : m.elements.ids) appendText(out, id);
    return out;
}

std::optional<StartPageMaking> parseStartPageStamp(std::string_view text) {
    Reader r(text);
    StartPageMaking m;
    std::int64_t ids = 0;
    if (!r.literal(firstLine()) || !r.stamp(m.menu) || !r.stamp(m.page) || !r.field(m.dataDir) ||
        !r.field(m.indexPath) || !r.field(m.elements.fault) || !r.number(ids, '\n') || ids < 0) {
        return std::nullopt;
    }
    for (std::int64_t i = 0; i < ids; ++i) {
        std::string id;
        if (!r.field(id)) return std::nullopt;
        m.elements.ids.push_back(std::move(id));
    }
    if (!r.atEnd()) return std::nullopt;
    return m;
}

}  // namespace zarvel::page
