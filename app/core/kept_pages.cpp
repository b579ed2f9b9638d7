#include "app/core/kept_pages.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "app/core/atomic_file.h"
#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/messages.h"
#include "app/core/text_rules.h"

namespace zarvel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "zarvel kept pages 1";

// Tabs and line breaks would end a field or an entry.
std::string escaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

// "q\t17\t1767312000\ttitle\tpath"
std::optional<KeptPage> parse(std::string_view line) {
    const std::vector<std::string_view> f = fields(line);
    if (f.size() != 5) return std::nullopt;
    KeptPage page;
    const std::optional<KeptPageRef> ref = readKeptPageName(std::string(f[0]) + std::string(f[1]));
    std::int64_t time = 0;
    const std::string_view t = f[2];
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), time);
    if (!ref || t.empty() || error != std::errc() || end != t.data() + t.size() || time < 0)
        return std::nullopt;
    std::optional<std::string> title = unescaped(f[3]);
    std::optional<std::string> path = unescaped(f[4]);
    if (!title || !path) return std::nullopt;
    page.kind = ref->kind;
    page.id = ref->id;
    page.time = time;
    page.title = std::move(*title);
    page.path = std::move(*path);
    return page;
}

std::string line(const KeptPage& page) {
    const std::string name = keptPageName(page.kind, page.id);
    return name.substr(0, 1) + '\t' + name.substr(1) + '\t' +
           std::to_string(std::max<std::int64_t>(page.time, 0)) + '\t' + escaped(page.title) +
           '\t' + escaped(page.path) + '\n';
}

}  // namespace

std::string keptPageName(KeptPage::Kind kind, std::int32_t id) {
    return (kind == KeptPage::Kind::Question ? "q" : "s") + std::to_string(id);
}

std::optional<KeptPageRef> readKeptPageName(const std::string& name) {
    if (name.size() < 2 || (name[0] != 'q' && name[0] != 's')) return std::nullopt;
    std::int32_t id = 0;
    const std::string digits = name.substr(1);
    // Digits alone: no sign, no spaces that the number reading would pass over.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !text::tryToInt32(digits, id))
        return std::nullopt;
    return KeptPageRef{name[0] == 'q' ? KeptPage::Kind::Question : KeptPage::Kind::Subject, id};
}

fs::path keptPagesFolder(const fs::path& userData, const fs::path& dataFolder) {
    fs::path folder = fs::absolute(dataFolder).lexically_normal();
    if (folder.filename().empty()) folder = folder.parent_path();  // the "/" it ended in
    return userData / "collections" /
           (folder.filename().string() + "-" + hashName(folder.string()));
}

KeptPages::KeptPages(fs::path file, std::size_t limit) : file_(std::move(file)), limit_(limit) {
    load();
}

void KeptPages::load() {
    std::error_code ec;
    if (!fs::exists(file_, ec)) return;
    std::ifstream in(file_, std::ios::binary);
    std::string text;
    bool whole = false;
    if (in) {
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
        whole = !in.bad();
    }
    if (!whole) throw Failure("Cannot read " + file_.string());

    std::string_view rest = text;
    bool sound = rest.substr(0, kHeader.size() + 1) == std::string(kHeader) + '\n';
    if (sound) rest.remove_prefix(kHeader.size() + 1);
    while (sound && !rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            sound = false;  // cut short
            break;
        }
        std::optional<KeptPage> page = parse(rest.substr(0, end));
        rest.remove_prefix(end + 1);
        if (!page) {
            sound = false;
            break;
        }
        if (entries_.size() < limit_) entries_.push_back(std::move(*page));
    }
    if (sound) return;
    entries_.clear();
    const fs::path aside = file_.string() + ".damaged";
    fs::rename(file_, aside, ec);
    messages::error(file_.string() + " is damaged" +
                    (ec ? std::string(" and cannot be set aside: ") + ec.message()
                        : "; it was set aside as " + aside.string() + " and a new one begun"));
}

bool KeptPages::contains(KeptPage::Kind kind, std::int32_t id) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const KeptPage& p) { return p.sameAs(kind, id); });
}

void KeptPages::put(KeptPage page) {
    std::erase_if(entries_, [&](const KeptPage& p) { return p.sameAs(page.kind, page.id); });
    entries_.insert(entries_.begin(), std::move(page));
    if (entries_.size() > limit_) entries_.resize(limit_);
    save();
}

bool KeptPages::remove(KeptPage::Kind kind, std::int32_t id) {
    if (std::erase_if(entries_, [&](const KeptPage& p) { return p.sameAs(kind, id); }) == 0)
        return false;
    save();
    return true;
}

void KeptPages::clear() {
    entries_.clear();
    save();
}

void KeptPages::save() const {
    std::string text(kHeader);
    text += '\n';
    for (const KeptPage& page : entries_) text += line(page);
    writeFileAtomically(file_, text);
}

}  // namespace zarvel
