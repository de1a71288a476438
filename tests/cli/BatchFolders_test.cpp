// --recursive over folders with links: each real folder searched once, the links not followed
// named, and no walk that goes round.
#include <signal.h>

#include <gtest/gtest.h>

#include <sstream>

#include "cli/CliTestSupport.h"

using namespace cli_test;

namespace {

TEST(BatchFolders, RecursiveSearchesEachRealFolderOnceAndNamesTheLinksItDidNotFollow) {
    ProgramFolder folder;
    const fs::path in = folder.Folder("in");
    const fs::path elsewhere = folder.Folder("elsewhere");
    CopyClip(Clip("a.mp4"), in / "a.mp4");
    CopyClip(Clip("a.mp4"), in / "sub" / "b.mp4");
    CopyClip(Clip("a.mp4"), elsewhere / "c.mp4");
    fs::create_directory_symlink(in, in / "sub" / "up");            // a parent: 41 rows from one file
    fs::create_directories(in / "x");
    fs::create_directories(in / "y");
    fs::create_directory_symlink(in / "y", in / "x" / "to-y");     // two links to each other:
    fs::create_directory_symlink(in / "x", in / "y" / "to-x");     // an endless walk
    fs::create_directory_symlink(elsewhere, in / "z-elsewhere");   // a folder outside: followed
    const fs::path out = folder.Folder("out");

    StartedRun run(folder.Batch(), {"--dry-run", "--recursive", "--out", out.string(), in.string()});
    RunResult result;
    const bool ended = run.Wait(20, result);
    if (!ended) {
        ::kill(run.Pid(), SIGKILL);
        run.Wait(5, result);
    }
    ASSERT_TRUE(ended) << "the walk did not end";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream text(result.out);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << result.out;
    EXPECT_NE(lines[0].find(in / "a.mp4"), std::string::npos);
    EXPECT_NE(lines[1].find(in / "sub" / "b.mp4"), std::string::npos);
    EXPECT_NE(lines[2].find(in / "z-elsewhere" / "c.mp4"), std::string::npos);
    for (const std::string& link : {(in / "sub" / "up").string() + ": a link to a folder, not followed: it leads to " + in.string(),
                                    (in / "x" / "to-y").string() + ": a link to a folder, not followed: it leads to " + (in / "y").string(),
                                    (in / "y" / "to-x").string() + ": a link to a folder, not followed: it leads to " + (in / "x").string()})
        EXPECT_NE(result.err.find("kestrava-batch: " + link + ", searched already\n"), std::string::npos) << result.err;
}

}  // namespace
