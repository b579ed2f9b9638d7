#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

// The one reader window of a display, as the programs find it: where it listens for the
// requests of a second `zarvel` (handoff_protocol.h), and the lock that says one runs.
namespace zarvel {

struct WindowPlace {
    std::filesystem::path socket;
    std::filesystem::path lock;
};

// In the private runtime folder ($XDG_RUNTIME_DIR/zarvel, else /tmp/zarvel-UID, both this
// user's alone), one pair for each display (WAYLAND_DISPLAY, else DISPLAY). Fails when no
// private folder can be had.
WindowPlace windowPlace();

// Held by the reader that has the display's window, for the whole of its run; taken only when
// no other holds it. A reader that ended, even by a crash, holds nothing, so that its socket,
// left behind, stops nobody: the next holder puts a socket of its own in its place.
class WindowLock {
public:
    explicit WindowLock(const std::filesystem::path& file);
    ~WindowLock();
    WindowLock(const WindowLock&) = delete;
    WindowLock& operator=(const WindowLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Whether the peer of a connected local socket runs as `user`.
bool peerIsUser(int socket, unsigned user);

// Sends a request to the reader that listens on `socket` and reads its answer. `wait` bounds
// the whole: a reader that has the lock may not listen yet.
struct HandOff {
    bool answered = false;
    std::string answer;  // its line, without the line feed
    std::string why;     // why there was no answer
};
HandOff handOff(const std::filesystem::path& socket, std::string_view request,
                std::chrono::milliseconds wait);

}  // namespace zarvel
