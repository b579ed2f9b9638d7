#pragma once

#include <chrono>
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
// folders go under `home`, never the user's own. `environment` adds "NAME=value" entries.
CliRun runProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& home,
                  const std::vector<std::string>& environment = {});

// The built zarvel-cli.
CliRun runCli(const std::vector<std::string>& args, const std::filesystem::path& home,
              const std::vector<std::string>& environment = {});

// The same, killed when it has not ended within `limit` (status -1 then): for runs that
// would never end if what they test broke, such as `serve`.
CliRun runCliWithin(std::chrono::seconds limit, const std::vector<std::string>& args,
                    const std::filesystem::path& home);
// The built zarvel-cli with a terminal for standard error; `err` is what it wrote there.
CliRun runCliOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& home);

// Runs these with zarvel-cli at the same time, sharing `home`, and waits for all of them.
std::vector<CliRun> runCliTogether(const std::vector<std::vector<std::string>>& runs,
                                   const std::filesystem::path& home);

}  // namespace zarvel::testing
