#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/messages.h"

namespace zarvel::messages {
namespace {

TEST(Messages, ErrorLinesCarryTheProgramsNameAndNotesStandAlone) {
    setProgram("zarvel-cli");
    ::testing::internal::CaptureStderr();
    error("The file x does not exist");
    {
        const ProgramName serving("zarvel-cli serve");
        error("/?id=1: the database is locked");
    }
    note("Up to date: y");
    error("back to the program's name");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "zarvel-cli: The file x does not exist\n"
              "zarvel-cli serve: /?id=1: the database is locked\n"
              "Up to date: y\n"
              "zarvel-cli: back to the program's name\n");
    EXPECT_EQ(errorLine("z"), "zarvel-cli: z");
}

TEST(Messages, OffATerminalAProgressCountWritesOnlyItsEnd) {
    ::testing::internal::CaptureStderr();
    ASSERT_FALSE(toTerminal());
    progress("Reading qa: 0 of 3 rows", false);
    progress("Reading qa: 2 of 3 rows", false);
    progress("Reading qa: 3 of 3 rows", true);
    note("Built z");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Reading qa: 3 of 3 rows\nBuilt z\n");
}

TEST(Messages, LinesOfSeveralThreadsStayWhole) {
    setProgram("p");
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    const std::string text(2000, 'x');
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) error(text);
        });
    }
    for (std::thread& t : threads) t.join();
    const std::string out = ::testing::internal::GetCapturedStderr();
    std::string expected;
    for (int i = 0; i < 8 * 50; ++i) expected += "p: " + text + "\n";
    EXPECT_EQ(out, expected);
}

// On a terminal the count is written over in place, and a line that comes before it is done
// starts on a line of its own.
TEST(Messages, OnATerminalAProgressCountIsWrittenOverInPlace) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave, &raw), 0);
    ::cfmakeraw(&raw);  // no "\n" turned into "\r\n"
    ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ASSERT_EQ(::dup2(slave, STDERR_FILENO), STDERR_FILENO);

    const bool terminal = toTerminal();
    progress("Indexing: 1 of 4", false);
    progress("Indexing: 2 of 4", false);
    note("No search index: the disk is full");
    progress("Reading qa: 3 of 3 rows", true);

    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(slave);
    std::string out;
    char buffer[256];
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(master);
    EXPECT_TRUE(terminal);
    EXPECT_EQ(out,
              "Indexing: 1 of 4\rIndexing: 2 of 4\n"
              "No search index: the disk is full\n"
              "Reading qa: 3 of 3 rows\n");
}

}  // namespace
}  // namespace zarvel::messages
