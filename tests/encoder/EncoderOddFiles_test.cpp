// Sources that are not files, or that name something that never gives data: favc refuses them
// or gives up after a bound of time, and a stop ends it even while the system keeps it waiting.

#include "EncoderTestSupport.h"
#include "encoder/AvSupport.h"
#include "encoder/InputSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <signal.h>
#include <sys/stat.h>

using namespace encoder_test;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kFavc = ProgramPath("favc");

std::string MakeFifo(const TempDir& dir, const std::string& name) {
    const std::string path = dir / name;
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path);
    return path;
}

// Playlists that name a named pipe nobody writes: opening them waits inside the system.
struct Playlist {
    const char* name;
    const char* text;
};
const Playlist kPlaylists[] = {
    {"list.ffconcat", "ffconcat version 1.0\nfile piece.ts\n"},
    {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\npiece.ts\n#EXT-X-ENDLIST\n"},
};

TEST(EncoderOddFiles, WhatIsNotAFileIsRefusedAtOnce) {
    TempDir dir;
    ::mkdir((dir / "folder.avi").c_str(), 0700);
    const struct {
        std::string source;
        const char* words;
    } cases[] = {
        {MakeFifo(dir, "pipe.avi"), "is a named pipe"},
        {"/dev/zero", "is a device"},
        {dir / "folder.avi", "is a folder"},
    };
    for (const auto& c : cases) {
        const std::string out = dir / "out.mp4";
        const RunResult r = RunProgram(kFavc, {"-y", "-i", c.source, "-vcodec", "mpeg4", "-acodec", "aac", out}, {}, 20);
        EXPECT_EQ(r.exitCode, 1) << c.source << "\n" << r.output;
        EXPECT_NE(r.output.find("cannot read the source"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << "expected \"" << c.words << "\" in:\n" << r.output;
        EXPECT_FALSE(FileExists(out));
    }
}

TEST(EncoderOddFiles, AStopWhileOpeningWaitsEndsPromptly) {
    TempDir dir;
    MakeFifo(dir, "piece.ts");
    const std::string list = dir / kPlaylists[0].name;
    WriteFile(list, kPlaylists[0].text);
    const std::string out = dir / "out.mp4";
    const Clock::time_point started = Clock::now();
    Clock::time_point sentAt{};
    const RunResult r = RunProgram(kFavc, {"-y", "-i", list, "-vcodec", "mpeg4", "-acodec", "aac", out},
                                   [&](pid_t pid, const std::string&) {
                                       if (sentAt == Clock::time_point{} && Clock::now() - started > std::chrono::seconds(1)) {
                                           ::kill(pid, SIGTERM);
                                           sentAt = Clock::now();
                                       }
                                   },
                                   12);
    ASSERT_NE(sentAt, Clock::time_point{}) << r.output;
    EXPECT_LT(Clock::now() - sentAt, std::chrono::seconds(2)) << r.output;
    EXPECT_EQ(r.exitCode, 255) << r.output;
    EXPECT_NE(r.output.find("stopped before anything was converted"), std::string::npos) << r.output;
    EXPECT_FALSE(FileExists(out));
}

// The bound of time on opening (15 s in favc), here made short.
TEST(EncoderOddFiles, AnOpenThatWaitsEndsAtItsDeadline) {
    for (const Playlist& p : kPlaylists) {
        TempDir dir;
        MakeFifo(dir, "piece.ts");
        const std::string list = dir / p.name;
        WriteFile(list, p.text);
        const Clock::time_point started = Clock::now();
        try {
            kestrava::encoder::OpenSource(list, std::chrono::milliseconds(300));
            ADD_FAILURE() << p.name << " opened";
        } catch (const kestrava::encoder::EncoderError& e) {
            EXPECT_NE(std::string(e.what()).find("did not open within"), std::string::npos) << e.what();
        }
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(3)) << p.name;
    }
}

}  // namespace
