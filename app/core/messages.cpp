#include "app/core/messages.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace zarvel::messages {

namespace {

std::mutex lock;
std::string program = program_invocation_short_name;
// A progress line written over on the terminal and not ended yet: the next line ends it first.
bool lineOpen = false;

// Under the lock.
void put(std::string text, bool ended) {
    if (lineOpen) text.insert(0, "\n");
    lineOpen = !ended;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void setProgram(std::string name) {
    const std::lock_guard<std::mutex> hold(lock);
    program = std::move(name);
}

ProgramName::ProgramName(std::string name) {
    const std::lock_guard<std::mutex> hold(lock);
    previous_ = std::exchange(program, std::move(name));
}

ProgramName::~ProgramName() {
    const std::lock_guard<std::mutex> hold(lock);
    program = std::move(previous_);
}

std::string errorLine(std::string_view text) {
    const std::lock_guard<std::mutex> hold(lock);
    return program + ": " + std::string(text);
}

void error(std::string_view text) {
    std::string line = errorLine(text) + "\n";
    const std::lock_guard<std::mutex> hold(lock);
    put(std::move(line), true);
}

void note(std::string_view text) {
    const std::lock_guard<std::mutex> hold(lock);
    put(std::string(text) + "\n", true);
}

void progress(std::string_view text, bool done) {
    if (toTerminal()) {
        const std::lock_guard<std::mutex> hold(lock);
        // Back to the line's start; put() must not end the line it writes over.
        const bool open = lineOpen;
        lineOpen = false;
        put((open ? "\r" : "") + std::string(text) + (done ? "\n" : ""), done);
    } else if (done) {
        note(text);
    }
}

bool toTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace zarvel::messages
