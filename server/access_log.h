#pragma once

#include <cstddef>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>

namespace zarvel::server {

// The server's access log, a line for every answer in the combined format of web servers
// (client, time, request line, status, bytes, referrer, user agent), which log tools read.
class AccessLog {
public:
    struct Entry {
        std::string requestLine;  // "GET /?id=17 HTTP/1.1"; empty when none could be read
        std::string referer;
        std::string userAgent;
        int status = 0;
        std::size_t bytes = 0;  // of the body sent
    };

    // "-": standard output; else the file, created (mode 0640) or added to. A file that cannot
    // be opened is a zarvel::Failure.
    explicit AccessLog(std::string where);
    ~AccessLog();
    AccessLog(const AccessLog&) = delete;
    AccessLog& operator=(const AccessLog&) = delete;

    // From any thread; each line reaches the file whole.
    void write(std::string_view client, const Entry& entry);

    // Opens the file again by its name, after a rotation moved it away.
    void reopen();

private:
    int open() const;

    std::mutex mutex_;
    std::string where_;
    int fd_ = -1;
    bool failed_ = false;  // a write failed: said once
};

// One line of the combined format, with its end: what a client sent is quoted with `"` and
// `\` and every byte outside printable ASCII written as \xHH, so that no request can forge a
// line or a field.
std::string combinedLine(std::string_view client, const AccessLog::Entry& entry, std::time_t when);

}  // namespace zarvel::server
