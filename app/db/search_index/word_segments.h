#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zarvel::db {

class WordRowsBuilder;

// The word lists of one worker of an index build, kept on disk rather than in memory: each
// time the lists of the rows gathered so far reach their share of memory, they are written to
// the worker's file of segments as one segment, their runs in sorted order, and emptied. A
// worker reads its rows in rowid order, so each segment holds rows after those of the one
// before; the merge (writeWordLists) reads all segments of all workers side by side.
//
// A segment is its runs one after the other, each as the run, its rows (a row list), its
// rows' lengths of places and the places, each of the four its length first; then a zero.
class WordSegments {
public:
    explicit WordSegments(std::filesystem::path file);
    ~WordSegments();
    WordSegments(const WordSegments&) = delete;
    WordSegments& operator=(const WordSegments&) = delete;

    // Writes the builder's lists as one segment and empties it; nothing for an empty one.
    void write(WordRowsBuilder& builder);
    // Writes what is still buffered; the file is then whole.
    void finish();

    struct Segment {
        std::filesystem::path file;
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
    };
    const std::vector<Segment>& segments() const { return segments_; }

private:
    void put(std::string_view bytes);
    void putNumber(std::uint64_t n);
    [[noreturn]] void fail() const;

    std::filesystem::path file_;
    std::FILE* out_ = nullptr;
    std::uint64_t written_ = 0;
    std::vector<Segment> segments_;
};

// One segment read forward, a run at a time, through a window of its own.
class WordSegmentReader {
public:
    // `fd` is the segment's file, open for reading, and outlives the reader.
    WordSegmentReader(int fd, const WordSegments::Segment& segment);

    // The next run: its bytes, rows and lengths read, its places left to read. False at the
    // segment's end.
    bool next();
    const std::filesystem::path& file() const { return file_; }
    const std::string& run() const { return run_; }
    const std::string& rows() const { return rows_; }
    const std::string& lengths() const { return lengths_; }
    std::uint64_t placesLeft() const { return placesLeft_; }
    // The next `n` bytes of the places of the run, appended to `out`.
    void readPlaces(std::string& out, std::size_t n);

private:
    unsigned char byte();
    std::uint64_t number();
    void bytes(std::string& out, std::size_t n);
    void fill();
    [[noreturn]] void broken() const;

    int fd_;
    std::filesystem::path file_;
    std::uint64_t at_;   // in the file, of the window's end
    std::uint64_t end_;  // of the segment
    std::string window_;
    std::size_t windowAt_ = 0;
    std::string run_;
    std::string rows_;
    std::string lengths_;
    std::uint64_t placesLeft_ = 0;
    bool ended_ = false;
};

}  // namespace zarvel::db
