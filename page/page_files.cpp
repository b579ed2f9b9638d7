#include "page/page_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/cp1256.h"
#include "app/core/failure.h"

namespace zarvel::page {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file) {
    throw Failure(what + " " + file.string() + ": " + std::strerror(errno));
}

// Whether the file already holds exactly these bytes, as a file of ours that the browser may
// read; then its stamp. The start page is written at every start with the same text as a rule.
std::optional<FileStamp> holdsAlready(const std::filesystem::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) == 0644 &&
                st.st_nlink == 1 && st.st_uid == ::geteuid() &&
                static_cast<std::uintmax_t>(st.st_size) == bytes.size();
    char buffer[65536];
    std::size_t at = 0;
    while (same) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            same = n == 0 && at == bytes.size();
            break;
        }
        const auto got = static_cast<std::size_t>(n);
        same = got <= bytes.size() - at && std::memcmp(buffer, bytes.data() + at, got) == 0;
        at += got;
    }
    // Taken after reading: a change made meanwhile shows in it.
    same = same && ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!same) return std::nullopt;
    return stampOf(st);
}

}  // namespace

bool FileStamp::operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && mode == o.mode &&
           links == o.links && owner == o.owner && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
}

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mode = st.st_mode;
    s.links = st.st_nlink;
    s.owner = st.st_uid;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

std::optional<FileStamp> stampOfFile(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return stampOf(st);
}

void SaveToFile(const std::filesystem::path& file, std::string_view text) {
    SaveBytesToFile(file, text::encodeCp1256(text));
}

std::optional<FileStamp> SaveBytesToFile(const std::filesystem::path& file,
                                         std::string_view bytes) {
    if (std::optional<FileStamp> kept = holdsAlready(file, bytes)) return kept;
    std::string temp = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) fail("Cannot write", file);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            errno = saved;
            fail("Cannot write", file);
        }
        written += static_cast<std::size_t>(n);
    }
    // Pages are read by the browser, which runs as the same user.
    if (::fchmod(fd, 0644) != 0 || ::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        fail("Cannot write", file);
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        fail("Cannot write", file);
    }
    return std::nullopt;
}

std::string LoadFromFile(const std::filesystem::path& file) {
    return text::decodeCp1256(LoadBytesFromFile(file));
}

std::string LoadBytesFromFile(const std::filesystem::path& file, FileStamp* stamp) {
    // Read by hand: a stream opens a folder without complaint and then reads nothing.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("Cannot read", file);
    // Sized from the file's length, so that a page is read in one piece; read on to the end
    // all the same, since the file may have changed meanwhile.
    struct stat st {};
    std::size_t expected = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        expected = static_cast<std::size_t>(st.st_size);
    std::string bytes(expected + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + size, bytes.size() - size);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            fail("Cannot read", file);
        }
        size += static_cast<std::size_t>(n);
    }
    if (stamp != nullptr) {
        if (::fstat(fd, &st) != 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
            fail("Cannot read", file);
        }
        *stamp = stampOf(st);
    }
    ::close(fd);
    bytes.resize(size);
    return bytes;
}

}  // namespace zarvel::page
