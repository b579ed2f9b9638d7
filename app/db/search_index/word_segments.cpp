#include "app/db/search_index/word_segments.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "app/core/failure.h"
#include "app/db/search_index/index_words.h"
#include "app/db/search_index/row_list.h"

namespace zarvel::db {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kWriteBuffer = 1 << 20;
// The merge reads every segment at once: a few hundred of them at a million questions.
constexpr std::size_t kReadWindow = 16 << 10;

}  // namespace

WordSegments::WordSegments(fs::path file) : file_(std::move(file)) {
    out_ = std::fopen(file_.c_str(), "wbxe");
    if (out_ == nullptr) fail();
    std::setvbuf(out_, nullptr, _IOFBF, kWriteBuffer);
}

WordSegments::~WordSegments() {
    if (out_ != nullptr) std::fclose(out_);
}

void WordSegments::fail() const {
    throw Failure("Cannot write the search index's word lists to disk, in " + file_.string() +
                  ": " + std::strerror(errno));
}

void WordSegments::put(std::string_view bytes) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) fail();
    written_ += bytes.size();
}

void WordSegments::putNumber(std::uint64_t n) {
    std::string bytes;
    appendListNumber(bytes, n);
    put(bytes);
}

void WordSegments::write(WordRowsBuilder& builder) {
    WordRowsBuilder::Lists& lists = builder.lists();
    if (lists.empty()) return;
    std::vector<WordRowsBuilder::Lists::value_type*> sorted;
    sorted.reserve(lists.size());
    for (auto& entry : lists) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    Segment segment{file_, written_, 0};
    for (const auto* entry : sorted) {
        const WordRowsBuilder::Entry& e = entry->second;
        for (const std::string_view part :
             {std::string_view(entry->first), std::string_view(e.rows.bytes()),
              std::string_view(e.lengths), std::string_view(e.data)}) {
            putNumber(part.size());
            put(part);
        }
    }
    putNumber(0);
    segment.end = written_;
    segments_.push_back(std::move(segment));
    builder.clear();
}

void WordSegments::finish() {
    std::FILE* out = out_;
    out_ = nullptr;
    if (std::fclose(out) != 0) fail();
}

WordSegmentReader::WordSegmentReader(int fd, const WordSegments::Segment& segment)
    : fd_(fd), file_(segment.file), at_(segment.begin), end_(segment.end) {}

void WordSegmentReader::broken() const {
    throw Failure("The search index's word lists in " + file_.string() + " do not hang together");
}

void WordSegmentReader::fill() {
    window_.erase(0, windowAt_);
    windowAt_ = 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadWindow, end_ - at_));
    if (want == 0) broken();
    const std::size_t had = window_.size();
    window_.resize(had + want);
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n =
            ::pread(fd_, window_.data() + had + got, want - got, static_cast<off_t>(at_ + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            throw Failure("Cannot read the search index's word lists in " + file_.string() + ": " +
                          std::strerror(errno));
        }
        if (n == 0) broken();
        got += static_cast<std::size_t>(n);
    }
    at_ += want;
}

unsigned char WordSegmentReader::byte() {
    if (windowAt_ == window_.size()) fill();
    return static_cast<unsigned char>(window_[windowAt_++]);
}

std::uint64_t WordSegmentReader::number() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const unsigned char b = byte();
        v |= std::uint64_t(b & 0x7F) << shift;
        if (b < 0x80) return v;
    }
    broken();
}

void WordSegmentReader::bytes(std::string& out, std::size_t n) {
    while (n > 0) {
        if (windowAt_ == window_.size()) fill();
        const std::size_t take = std::min(n, window_.size() - windowAt_);
        out.append(window_, windowAt_, take);
        windowAt_ += take;
        n -= take;
    }
}

bool WordSegmentReader::next() {
    if (ended_ || placesLeft_ != 0) broken();
    const std::uint64_t runSize = number();
    if (runSize == 0) {
        ended_ = true;
        return false;
    }
    const auto field = [&](std::string& out, std::uint64_t size) {
        if (size > end_) broken();
        out.clear();
        bytes(out, static_cast<std::size_t>(size));
    };
    field(run_, runSize);
    field(rows_, number());
    field(lengths_, number());
    placesLeft_ = number();
    if (placesLeft_ > end_) broken();
    return true;
}

void WordSegmentReader::readPlaces(std::string& out, std::size_t n) {
    if (n > placesLeft_) broken();
    bytes(out, n);
    placesLeft_ -= n;
}

}  // namespace zarvel::db
