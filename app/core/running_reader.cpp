#include "app/core/running_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "app/core/failure.h"
#include "app/core/folders.h"
#include "app/core/handoff_protocol.h"

namespace zarvel {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// The display's name as part of a file name.
std::string displayKey() {
    const char* display = envValue("WAYLAND_DISPLAY");
    if (!display) display = envValue("DISPLAY");
    if (!display) display = envValue("QT_QPA_PLATFORM");
    std::string key = display ? display : "none";
    for (char& c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!plain) c = '_';
    }
    return key.substr(0, 64);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

}  // namespace

WindowPlace windowPlace() {
    const std::string name = "window-" + displayKey();
    fs::path folder;
    if (const char* runtime = envValue("XDG_RUNTIME_DIR")) folder = fs::path(runtime) / "zarvel";
    // A socket's path is at most 107 bytes long.
    if (folder.empty() ||
        (folder / (name + ".socket")).string().size() >= sizeof(sockaddr_un{}.sun_path))
        folder = fs::path("/tmp") / ("zarvel-" + std::to_string(::geteuid()));
    makePrivateFolder(folder);
    return {folder / (name + ".socket"), folder / (name + ".lock")};
}

WindowLock::WindowLock(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

WindowLock::~WindowLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool peerIsUser(int socket, unsigned user) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == user;
}

HandOff handOff(const fs::path& socket, std::string_view request, std::chrono::milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    if (path.size() >= sizeof address.sun_path) return {false, {}, "the socket's path is too long"};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // The reader that holds the lock may still be on its way to listening.
    std::string why;
    for (;;) {
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (fd.get() < 0) return {false, {}, std::strerror(errno)};
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            why = std::strerror(errno);
            if ((errno != ECONNREFUSED && errno != ENOENT) || Clock::now() >= deadline)
                return {false, {}, "cannot reach it at " + path + ": " + why};
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        for (std::size_t sent = 0; sent < request.size();) {
            const ssize_t n =
                ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                return {false, {}, std::string("it stopped listening: ") + std::strerror(errno)};
            sent += static_cast<std::size_t>(n);
        }
        std::string answer;
        char buffer[512];
        while (answer.find('\n') == std::string::npos) {
            pollfd p{fd.get(), POLLIN, 0};
            const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return {false, {}, "it did not answer in time"};
            const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return {false, {}, "it closed the connection without an answer"};
            answer.append(buffer, static_cast<std::size_t>(n));
            if (answer.size() > handoff::kMostAnswerBytes)
                return {false, {}, "its answer is too long"};
        }
        answer.resize(answer.find('\n'));
        return {true, answer, {}};
    }
}

}  // namespace zarvel
