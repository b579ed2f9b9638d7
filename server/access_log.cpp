#include "server/access_log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/core/failure.h"
#include "app/core/messages.h"

namespace zarvel::server {

namespace {

// A field as it goes between quotes; "-" for an empty one.
std::string quoted(std::string_view text) {
    if (text.empty()) return "-";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b >= 0x7f || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string combinedLine(std::string_view client, const AccessLog::Entry& e, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char time[64];
    std::strftime(time, sizeof time, "%d/%b/%Y:%H:%M:%S %z", &local);
    std::string line = quoted(client);
    line += " - - [";
    line += time;
    line += "] \"" + quoted(e.requestLine) + "\" " + std::to_string(e.status) + " " +
            std::to_string(e.bytes) + " \"" + quoted(e.referer) + "\" \"" + quoted(e.userAgent) +
            "\"\n";
    return line;
}

AccessLog::AccessLog(std::string where) : where_(std::move(where)) {
    fd_ = open();
    if (fd_ < 0) {
        throw Failure("Cannot open the access log " + where_ + ": " + std::strerror(errno));
    }
}

AccessLog::~AccessLog() {
    if (fd_ > STDERR_FILENO) ::close(fd_);
}

int AccessLog::open() const {
    if (where_ == "-") return STDOUT_FILENO;
    return ::open(where_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0640);
}

void AccessLog::write(std::string_view client, const Entry& entry) {
    const std::string line = combinedLine(client, entry, std::time(nullptr));
    const std::lock_guard lock(mutex_);
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!failed_) {
                failed_ = true;
                messages::error("cannot write the access log " + where_ + ": " +
                                std::strerror(errno));
            }
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void AccessLog::reopen() {
    if (where_ == "-") return;
    const int fd = open();
    const std::lock_guard lock(mutex_);
    if (fd < 0) {
        messages::error("cannot open the access log " + where_ + " again: " + std::strerror(errno));
        return;
    }
    ::close(fd_);
    fd_ = fd;
    failed_ = false;
}

}  // namespace zarvel::server
