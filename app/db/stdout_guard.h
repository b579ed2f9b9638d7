#pragma once

namespace zarvel::db {

// While one of these lives, what is written to standard output goes to standard error. libmdb
// prints hex dumps and debugging lines to standard output (on some damaged files, or when
// MDBOPTS asks for them), where they would mix with the program's own output, such as the JSON
// of zarvel-cli render. The guards of several threads share one redirection.
class StdoutToStderr {
public:
    StdoutToStderr();
    ~StdoutToStderr();
    StdoutToStderr(const StdoutToStderr&) = delete;
    StdoutToStderr& operator=(const StdoutToStderr&) = delete;
};

}  // namespace zarvel::db
