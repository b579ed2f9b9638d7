#include "page_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "cp1256.h"
#include "failure.h"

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
    if (fd < 0)
        fail("Cannot write", file);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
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
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail("Cannot read", file);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        fail("Cannot read", file);
    return text::decodeCp1256(bytes.str());
}

}  // namespace zarvel::page
