// The systemd unit that runs the server: hardened as a service should be, and one systemd
// itself finds sound.

#include <string>

#include <gtest/gtest.h>

#include "app/core/text_rules.h"
#include "tests/cli/cli_run.h"
#include "tests/support/test_support.h"

namespace zarvel::testing {
namespace {

TEST(ServeUnit, IsHardenedAndPassesSystemdAnalyzeVerifyAndSecurity) {
    const std::string unit = readFile(ZARVEL_SERVE_UNIT);
    for (const char* line :
         {"DynamicUser=yes", "ProtectSystem=strict", "NoNewPrivileges=yes", "CacheDirectory=zarvel",
          "Environment=XDG_CACHE_HOME=%C", "ExecReload=/bin/kill -HUP",
          "WantedBy=multi-user.target", "CapabilityBoundingSet=\n",
          "SystemCallFilter=@system-service", "MemoryDenyWriteExecute=yes", "UMask=0077"}) {
        EXPECT_NE(unit.find(std::string("\n") + line), std::string::npos) << line;
    }
    // systemd checks that the program is there: the one just built stands for the installed.
    const std::size_t exec = unit.find("\nExecStart=");
    ASSERT_NE(exec, std::string::npos);
    const std::size_t program = exec + 11;
    const std::size_t end = unit.find(' ', program);
    std::string local = unit;
    local.replace(program, end - program, ZARVEL_CLI);
    TempFolder tmp;
    writeFile(tmp.path() / "zarvel-serve.service", local);
    const CliRun run = runProgram(
        "/usr/bin/systemd-analyze",
        {"verify", "--man=no", (tmp.path() / "zarvel-serve.service").string()}, tmp.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");

    // systemd's own measure of what the service may reach, 0 to 100: low ("OK") it must stay.
    const CliRun security = runProgram("/usr/bin/systemd-analyze",
                                       {"security", "--offline=yes", "--threshold=20", "--man=no",
                                        (tmp.path() / "zarvel-serve.service").string()},
                                       tmp.path());
    EXPECT_EQ(security.status, 0) << security.out << security.err;
    EXPECT_NE(security.out.find("Overall exposure level for zarvel-serve.service"),
              std::string::npos)
        << security.out;
}

}  // namespace
}  // namespace zarvel::testing
