// Two processes writing one log: a second window started from the same program folder appends
// to the same log.txt. Each line is written in one piece, so no line of one process can land
// inside a line of the other, however long the lines are.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "TestFolder.h"
#include "fakes/FakeLogClock.h"
#include "platform/DiskFlush.h"
#include "storage/AppFunc.h"
#include "storage/Errors.h"

namespace {

constexpr int kLinesEach = 2000;

// The message of line n of one writer: longer than a page (4096 bytes), of a length that
// varies from line to line, with a tail that reads like a log line of its own.
std::string Message(char writer, int n) {
    std::string message = std::string("/videos/") + writer + "-" + std::to_string(n) + "/";
    message += std::string(4100 + (n * 37) % 4000, writer);
    message += "Dunmarrow d t|Terminate process error.";
    return message;
}

// Starts a process that writes its lines once the gate opens; returns its id.
pid_t StartWriter(char writer, const std::string& folder, IFileSystem& files, const int gate[2]) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(gate[1]);
    char go = 0;
    if (::read(gate[0], &go, 1) < 0) ::_exit(3);
    FakeLogClock clock("d", "t");
    const TAppFunc app(folder, files, clock);
    try {
        for (int n = 0; n < kLinesEach; ++n) app.WriteLog(Message(writer, n));
    } catch (...) {
        ::_exit(2);
    }
    ::_exit(0);
}

TEST(PlatformLogAppend, TwoProcessesWritingLongLinesNeverMixThem) {
    struct Case {
        const char* what;
        IFileSystem& files;
    };
    const Case cases[] = {{"the program's file system", DurableFileSystem()},
                          {"the core's own file system", DefaultFileSystem()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        const pid_t a = StartWriter('a', folder.Path().string(), c.files, gate);
        const pid_t b = StartWriter('b', folder.Path().string(), c.files, gate);
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        ::close(gate[0]);
        ::close(gate[1]);  // both start at once
        for (const pid_t pid : {a, b}) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }

        std::ifstream in(folder.Path() / "log.txt", std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::set<std::pair<char, int>> seen;
        int broken = 0;
        std::size_t at = 0;
        while (at < log.size()) {
            const std::size_t end = log.find("\r\n", at);
            const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? log.size() : end + 2;
            // "Dunmarrow d t|/videos/<writer>-<n>/..." and exactly that line's message.
            const std::string head = "Dunmarrow d t|/videos/";
            bool whole = line.compare(0, head.size(), head) == 0 && line.size() > head.size() + 2;
            if (whole) {
                const char writer = line[head.size()];
                const int n = std::atoi(line.c_str() + head.size() + 2);
                whole = line == "Dunmarrow d t|" + Message(writer, n) && seen.insert({writer, n}).second;
            }
            if (!whole) ++broken;
        }
        EXPECT_EQ(broken, 0);
        EXPECT_EQ(seen.size(), 2u * kLinesEach);
    }
}

// A log that cannot be written reaches the caller as the file's error, naming the file.
TEST(PlatformLogAppend, ALogThatCannotBeWrittenNamesTheFile) {
    TestFolder folder;
    const std::string missing = (folder.Path() / "gone" / "log.txt").string();
    try {
        DurableFileSystem().AppendFile(missing, "line\r\n");
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("\"" + missing + "\""), std::string::npos) << error.what();
    }
}

}  // namespace
