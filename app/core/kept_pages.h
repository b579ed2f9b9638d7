#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarvel {

// A question or subject the reader keeps: a favourite, or a page of the history.
struct KeptPage {
    enum class Kind { Question, Subject };
    Kind kind = Kind::Question;
    std::int32_t id = 0;
    std::int64_t time = 0;  // when it was kept, seconds since 1970
    // As they were when it was kept, to say what it was once the collection has lost it.
    std::string title;
    std::string path;  // the subject path above it, " › " between the steps

    bool sameAs(Kind k, std::int32_t i) const { return kind == k && id == i; }
};

// A list of kept pages, newest first, in a file of its own that is written whole (atomically)
// at every change. A page kept again moves to the front; past `limit` the oldest go. A file
// that cannot be read as a list is named on standard error and set aside beside itself
// (".damaged"), and the list starts afresh; what it held stays on the disk.
class KeptPages {
public:
    KeptPages(std::filesystem::path file, std::size_t limit);

    const std::vector<KeptPage>& entries() const { return entries_; }
    const std::filesystem::path& file() const { return file_; }
    bool contains(KeptPage::Kind kind, std::int32_t id) const;

    // Each writes the file; a failure to write it is a Failure, with the list changed in memory.
    void put(KeptPage page);
    bool remove(KeptPage::Kind kind, std::int32_t id);
    void clear();

private:
    void load();
    void save() const;

    std::filesystem::path file_;
    std::size_t limit_;
    std::vector<KeptPage> entries_;
};

// The folder that keeps what a reader keeps of one collection (its favourites, its history,
// its last page) under the user's data folder: one per data folder, named by its path, so that
// an edit of the collection keeps it.
std::filesystem::path keptPagesFolder(const std::filesystem::path& userData,
                                      const std::filesystem::path& dataFolder);

// "q17", "s5": a kept page named in an address; nothing for anything else.
std::string keptPageName(KeptPage::Kind kind, std::int32_t id);
struct KeptPageRef {
    KeptPage::Kind kind;
    std::int32_t id;
};
std::optional<KeptPageRef> readKeptPageName(const std::string& name);

}  // namespace zarvel
