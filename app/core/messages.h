#pragma once

#include <string>
#include <string_view>

// What the programs tell their user on standard error, in three kinds: an error line with the
// program's name before it, a note alone (what a command did), and a progress count that goes up.
// Each line reaches standard error at once and whole, so that the lines of several threads do
// not run into each other.
namespace zarvel::messages {

// The name at the head of error lines ("zarvel", "zarvel-cli"), set at the start of main; until
// then, the name the process was started under.
void setProgram(std::string name);

// While it lives, error lines carry this name instead ("zarvel-cli serve" while it serves). Made
// before any thread that writes starts, and gone after they end.
class ProgramName {
public:
    explicit ProgramName(std::string name);
    ~ProgramName();
    ProgramName(const ProgramName&) = delete;
    ProgramName& operator=(const ProgramName&) = delete;

private:
    std::string previous_;
};

// "program: text": a failure, or something the program goes on without.
std::string errorLine(std::string_view text);
void error(std::string_view text);

// The text alone: what a command did or found ("Built ...", "Up to date: ...").
void note(std::string_view text);

// A count that goes up ("Reading qa: 5 of 9 rows"): on a terminal one line written over in place
// until the count is done; elsewhere (a pipe, a log) only the done count, as a line of its own.
void progress(std::string_view text, bool done);

// Whether standard error is a terminal.
bool toTerminal();

}  // namespace zarvel::messages
