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

}  // namespace

void SaveToFile(const std::filesystem::path& file, std::string_view text) {
    const std::string bytes = text::encodeCp1256(text);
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
}

std::string LoadFromFile(const std::filesystem::path& file) {
    // Read by hand: a stream opens a folder without complaint and then reads nothing.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("Cannot read", file);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            fail("Cannot read", file);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text::decodeCp1256(bytes);
}

}  // namespace zarvel::page
