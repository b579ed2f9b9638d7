/*
 * Swaps descriptor 1 for standard error while at least one guard lives; a count under a mutex lets
 * the first guard redirect and the last restore.
 */
#include "app/db/stdout_guard.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace zarvel::db {

namespace {

std::mutex guardMutex;
int guards = 0;
int savedStdout = -1;

}  // namespace

StdoutToStderr::StdoutToStderr() {
    const std::lock_guard<std::mutex> lock(guardMutex);
    if (guards++ > 0) return;
    // What the program wrote before goes where it was meant to.
    std::cout.flush();
    std::fflush(stdout);
    // If this fails, savedStdout stays negative and output is neither redirected nor restored.
    savedStdout = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (savedStdout >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

StdoutToStderr::~StdoutToStderr() {
    const std::lock_guard<std::mutex> lock(guardMutex);
    if (--guards > 0) return;
    // Text still buffered under the guard must leave before the descriptor changes back.
    std::cout.flush();
    std::fflush(stdout);
    if (savedStdout >= 0) {
        ::dup2(savedStdout, STDOUT_FILENO);
        ::close(savedStdout);
        savedStdout = -1;
    }
}

}  // namespace zarvel::db
