// SIGTERM mid-run: stop reading, flush, write the trailer, exit; the partial output plays.
// A second signal ends the run at once. Also the status lines of a long run.

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <signal.h>
#include <thread>

#include "text/EncoderStatusLine.h"

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");

// Jobs that run for a few seconds: a full-size video output, and five minutes of audio.
std::string SlowJob(int type, const std::string& out, const std::string& segment = "") {
    Fragments f = FragmentsForType(type);
    f.segment = segment;
    if (type == 0) {
        f.videoSize = " -s 640x480";
        f.frameRate = " -r 30";
        f.videoBitrate = " -b 512";
        return BuildCommandLine(kFavc, Fixture("long.avi"), f, out);
    }
    return BuildCommandLine(kFavc, Fixture("long.mp3"), f, out);
}

TEST(EncoderStop, SigtermLeavesAPlayableFile) {
    for (int type : {0, 4}) {
        TempDir dir;
        const std::string out = dir / (type == 0 ? "out.mp4" : "out.mp3");
        bool signalled = false;
        std::chrono::steady_clock::time_point sentAt;
        const RunResult r = RunCommandLine(SlowJob(type, out),
                                           [&](pid_t pid, const std::string& soFar) {
                                               // After the banner and one status line.
                                               if (!signalled && soFar.find("time=") != std::string::npos) {
                                                   ::kill(pid, SIGTERM);
                                                   signalled = true;
                                                   sentAt = std::chrono::steady_clock::now();
                                               }
                                           });
        ASSERT_TRUE(signalled) << r.output;
        EXPECT_LT(std::chrono::steady_clock::now() - sentAt, std::chrono::seconds(3));
        EXPECT_EQ(r.exitCode, 255) << r.output;
        ASSERT_TRUE(FileExists(out));
        const MediaFacts m = Probe(out);
        ASSERT_TRUE(m.readable) << r.output;
        if (type == 0) {
            EXPECT_GT(m.video.packets, 0);
            EXPECT_LT(m.video.duration, 29.0);
            EXPECT_GT(m.video.duration, 0.4);
            EXPECT_FALSE(DecodeLuma(out, 80, 60).empty());
        }
        EXPECT_GT(DecodedAudioSeconds(out), 0.0);
        EXPECT_EQ(r.output.back(), '\n');
    }
}

// The types of an ISO file's top-level boxes, in file order.
std::vector<std::string> TopLevelBoxes(const std::string& path) {
    const std::string data = ReadFile(path);
    std::vector<std::string> types;
    for (size_t at = 0; at + 8 <= data.size();) {
        const auto byte = [&](size_t i) { return uint64_t(static_cast<unsigned char>(data[at + i])); };
        uint64_t size = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        types.push_back(data.substr(at + 4, 4));
        if (size == 1 && at + 16 <= data.size()) {
            size = 0;
            for (size_t i = 8; i < 16; ++i)
                size = size << 8 | byte(i);
        } else if (size == 0) {
            size = data.size() - at;  // to the end of the file
        }
        if (size < 8)
            break;
        at += size;
    }
    return types;
}

size_t IndexOf(const std::vector<std::string>& types, const std::string& type) {
    return std::find(types.begin(), types.end(), type) - types.begin();
}

// Moving the index to the front means rewriting the whole file, which on a long output takes
// longer than the grace period before the stop turns into a kill: a stopped output keeps its
// index at the end; a complete one still has it at the front, for players that stream.
TEST(EncoderStop, AStoppedFileIsNotRewritten) {
    for (const bool stop : {true, false}) {
        TempDir dir;
        const std::string out = dir / "out.mp4";
        bool signalled = false;
        const RunResult r = RunCommandLine(stop ? SlowJob(0, out) : SlowJob(0, out, " -ss 00:00:01 -t 2"),
                                           [&](pid_t pid, const std::string& soFar) {
                                               if (stop && !signalled && soFar.find("time=") != std::string::npos) {
                                                   ::kill(pid, SIGTERM);
                                                   signalled = true;
                                               }
                                           });
        ASSERT_EQ(r.exitCode, stop ? 255 : 0) << r.output;
        const auto boxes = TopLevelBoxes(out);
        ASSERT_LT(IndexOf(boxes, "moov"), boxes.size()) << r.output;
        ASSERT_LT(IndexOf(boxes, "mdat"), boxes.size()) << r.output;
        if (stop)
            EXPECT_GT(IndexOf(boxes, "moov"), IndexOf(boxes, "mdat"));
        else
            EXPECT_LT(IndexOf(boxes, "moov"), IndexOf(boxes, "mdat"));
        EXPECT_FALSE(DecodeLuma(out, 80, 60).empty());
    }
}

// A hang-up says whoever started the run is gone; it may come several times (the batch
// command's death is told once for each of its threads), and the file is finished all the same.
TEST(EncoderStop, RepeatedHangUpsStillFinishTheFile) {
    TempDir dir;
    const std::string out = dir / "out.mp4";
    bool signalled = false;
    const RunResult r = RunCommandLine(SlowJob(0, out), [&](pid_t pid, const std::string& soFar) {
        if (!signalled && soFar.find("time=") != std::string::npos) {
            // Apart, so that each is delivered rather than merged with the one pending.
            for (int i = 0; i < 3; ++i) {
                ::kill(pid, SIGHUP);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            signalled = true;
        }
    });
    ASSERT_TRUE(signalled) << r.output;
    EXPECT_EQ(r.exitCode, 255) << r.output;
    EXPECT_NE(r.output.find("favc: stopped; the output was finished up to this point"), std::string::npos)
        << r.output;
    const MediaFacts m = Probe(out);
    ASSERT_TRUE(m.readable) << r.output;
    EXPECT_GT(m.video.packets, 0);
    EXPECT_LT(m.video.duration, 29.0);
}

TEST(EncoderStop, SecondSignalEndsAtOnce) {
    TempDir dir;
    const std::string out = dir / "out.mp4";
    bool signalled = false;
    const RunResult r = RunCommandLine(SlowJob(0, out),
                                       [&](pid_t pid, const std::string& soFar) {
                                           if (!signalled && soFar.find("time=") != std::string::npos) {
                                               ::kill(pid, SIGTERM);
                                               ::kill(pid, SIGTERM);
                                               signalled = true;
                                           }
                                       },
                                       20);
    ASSERT_TRUE(signalled);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.output.find("[test: timed out]"), std::string::npos);
}

TEST(EncoderStop, StatusLinesOfALongRunAsKestravaReadsThem) {
    for (int type : {0, 4}) {
        TempDir dir;
        const std::string out = dir / (type == 0 ? "out.mp4" : "out.mp3");
        const int length = type == 0 ? 25 : 250;
        const RunResult r = RunCommandLine(SlowJob(type, out, " -ss 00:00:02 -t " + std::to_string(length)));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto pieces = OutputPieces(r.output);
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_EQ(pieces[0].rfind("favc version ", 0), 0u);
        const bool audioOnly = kestrava::status::StatusIsAudioOnly(FragmentsForType(type).codec, out);
        ASSERT_EQ(audioOnly, type == 4);
        int last = -1;
        for (size_t i = 1; i < pieces.size(); ++i) {
            const auto seconds = kestrava::status::StatusSeconds(pieces[i], audioOnly);
            ASSERT_TRUE(seconds.has_value()) << pieces[i];
            EXPECT_GE(*seconds, last) << pieces[i];
            EXPECT_LE(*seconds, length);
            last = *seconds;
            EXPECT_EQ(pieces[i].rfind(audioOnly ? "size=" : "frame=", 0), 0u) << pieces[i];
        }
        EXPECT_EQ(last, length);
        EXPECT_GE(pieces.size(), 3u);  // a status line while working, and the last one
        // Every status line ends with "\r", the last one with "\n".
        EXPECT_EQ(r.output.back(), '\n');
        EXPECT_NE(r.output.find("\r"), std::string::npos);
    }
}

}  // namespace
