// What the command refuses before anything is converted: a report over one of its own files, a
// list line no file can be named by, a program folder whose log cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "cli/CliTestSupport.h"
#include "cli/ReportPath.h"

using namespace cli_test;

namespace {

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class BatchRefusals : public ::testing::Test {
protected:
    ProgramFolder folder;
};

TEST_F(BatchRefusals, AReportOverASourceTheListOrAnOutputIsRefusedAndNothingIsTouched) {
    const fs::path in = folder.Folder("in");
    const fs::path clip = CopyClip(Clip("clip.mp4"), in / "clip.mp4");
    const fs::path list = in / "todo.txt";
    std::ofstream(list) << clip.string() << "\n";
    const fs::path link = in / "another name.mp4";
    fs::create_hard_link(clip, link);
    const fs::path out = folder.Folder("out");
    const std::string clipBytes = Bytes(clip), listBytes = Bytes(list);
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string said;
        const char* earlier;  // a file the output folder holds before the run; empty: none
    } cases[] = {
        {"a source", {"--report", clip.string(), clip.string()}, "--report: " + clip.string() + " is one of the sources", ""},
        {"a source by another name", {"--report", link.string(), clip.string()}, " is one of the sources", ""},
        {"the list", {"--list", list.string(), "--report", list.string()}, " is the --list file", ""},
        {"an output", {"--report", (out / "clip.mp4").string(), clip.string()},
         " is where the output of " + clip.string() + " goes", ""},
        // clip.mp4 is taken, so the output would go to clip_1.mp4, and the report over it.
        {"an output's numbered name", {"--report", (out / "clip_1.mp4").string(), clip.string()},
         " is where the output of " + clip.string() + " goes", "clip.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.earlier != '\0') std::ofstream(out / c.earlier) << "earlier";
        std::vector<std::string> arguments{"--out", out.string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult run = RunProgram(folder.Batch(), arguments);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_TRUE(Bytes(clip) == clipBytes) << "the source was written";
        EXPECT_TRUE(Bytes(list) == listBytes) << "the list was written";
        if (*c.earlier != '\0') {
            EXPECT_EQ(Bytes(out / c.earlier), "earlier");
            fs::remove(out / c.earlier);
        }
        EXPECT_TRUE(fs::is_empty(out));
    }
}

// Only a name an output may take is refused: one the numbering never writes is the user's.
TEST_F(BatchRefusals, AReportNamedLikeAnOutputButNoneOfThemIsWritten) {
    const fs::path out = folder.Folder("out");
    const std::vector<std::string> sources{(folder.Path() / "in" / "clip.mp4").string()};
    for (const char* name : {"clip_01.mp4", "clip_0.mp4", "clip_.mp4", "clip_1x.mp4", "clip_1.json", "clip 1.mp4",
                             "other_1.mp4", "../clip_1.mp4"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReportPathConflict((out / name).string(), sources, "", out.string(), ".mp4", DefaultFileSystem()), "");
    }
    EXPECT_NE(ReportPathConflict((out / "clip_12.mp4").string(), sources, "", out.string(), ".mp4", DefaultFileSystem()),
              "");
}

// "a.mp4<NUL>/x/other.mp4" names no file: converting a.mp4 into other.mp4 was what it did.
TEST_F(BatchRefusals, AListLineHoldingANulByteIsRefused) {
    const fs::path in = folder.Folder("in");
    const fs::path a = CopyClip(Clip("a.mp4"), in / "a.mp4");
    const fs::path b = CopyClip(Clip("b.mp4"), in / "b.mp4");
    const fs::path list = in / "list.txt";
    std::ofstream(list, std::ios::binary) << a.string() << std::string(1, '\0') << "/x/other.mp4\n" << b.string() << "\n";
    const RunResult run = RunProgram(folder.Batch(), {"--dry-run", "--out", folder.Folder("out").string(),
                                                     "--list", list.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "kestrava-batch: " + a.string() + "\\x00/x/other.mp4: holds a NUL byte, which no file name can hold\n");
    // One line, b's, which the shell reads to its end.
    ASSERT_EQ(Occurrences(run.out, "\n"), 1u) << run.out;
    EXPECT_NE(run.out.find(b.string()), std::string::npos);
    const RunResult shell = RunProgram("/bin/sh", {"-c", "printf '%s\\n' " + run.out});
    EXPECT_EQ(shell.exitCode, 0);
    EXPECT_EQ(shell.out.substr(shell.out.rfind('/') + 1), "b.mp4\n");
}

TEST_F(BatchRefusals, AProgramFolderWhoseLogCannotBeWrittenIsSaidOnceBeforeAnythingStarts) {
    fs::create_directory(folder.Path() / "log.txt");  // even root cannot append to a folder
    const fs::path in = folder.Folder("in");
    const fs::path out = folder.Folder("out");
    const RunResult run = RunProgram(folder.Batch(), {"--out", out.string(),
                                                     CopyClip(Clip("a.mp4"), in / "a.mp4").string(),
                                                     CopyClip(Clip("b.mp4"), in / "b.mp4").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(Occurrences(run.err, "cannot be written"), 1u) << run.err;
    EXPECT_NE(run.err.find("kestrava-batch: the log " + (folder.Path() / "log.txt").string() + " cannot be written"),
              std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace

namespace {

// Names are shown with their control bytes escaped as the log escapes them: an ESC ] 0 ; ... BEL
// in a name set the terminal's title (OSC 52 can write the clipboard), a newline forged a line.
TEST_F(BatchRefusals, NamesOnStandardErrorShowTheirControlBytesEscaped) {
    const fs::path in = folder.Folder("in");
    const fs::path titled = CopyClip(Clip("a.mp4"), in / "a\x1b]0;PWNED\x07z.mp4");
    const fs::path forged = CopyClip(Clip("b.mp4"), in / "b\n9 rows: 9 converted.mp4");
    const fs::path pipe = in / "p\x1b[2J.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const RunResult run = RunProgram(folder.Batch(), {"--out", folder.Folder("out").string(), titled.string(),
                                                     forged.string(), pipe.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x07'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\n9 rows"), std::string::npos) << run.err;
    for (const std::string& shown : {std::string("a\\x1B]0;PWNED\\x07z.mp4"), std::string("b\\n9 rows: 9 converted.mp4"),
                                     std::string("p\\x1B[2J.mp4: is a named pipe, not a file")})
        EXPECT_NE(run.err.find(shown), std::string::npos) << shown << "\n" << run.err;
}

}  // namespace
