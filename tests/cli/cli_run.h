#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zarvel::testing {

struct CliRun {
    int status = -1;  // the exit code; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs a program with these arguments, without a display. Its cache, config and start page
// folders go under `home`, never the user's own.
CliRun runProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& home);

// The built zarvel-cli.
CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& home);

}  // namespace zarvel::testing
