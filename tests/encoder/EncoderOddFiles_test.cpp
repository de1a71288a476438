// Sources that are not files, or that name something that never gives data: favc refuses them
// or gives up after a bound of time, and a stop ends it even while the system keeps it waiting.

#include "EncoderTestSupport.h"
#include "encoder/AvSupport.h"
#include "encoder/InputSource.h"
#include "av/SingleFileInput.h"
#include "fakes/PipeOpenWatch.h"
#include "encoder/OutputFile.h"
#include "encoder/StopSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <memory>
#include <fcntl.h>
#include <thread>

#include <signal.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Playlists that name a piece beside them.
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

// ravc's script and favc's output are refused as the sources are when they name no regular file:
// opening a named pipe nobody has open would wait for ever.
TEST(EncoderOddFiles, AScriptOrAnOutputThatIsNoFileIsRefusedAtOnce) {
    TempDir dir;
    ::mkdir((dir / "folder.mp4").c_str(), 0700);
    const std::string pipe = MakeFifo(dir, "pipe.mp4");
    const std::string script = MakeFifo(dir, "VideoFile.avs");
    const std::string device = dir / "null.mp4";
    ::symlink("/dev/null", device.c_str());
    const struct {
        std::string program;
        std::string input, output;
        const char* words;
    } cases[] = {
        {ProgramPath("ravc"), script, dir / "out.mp4", "cannot read the script"},
        {kFavc, Fixture("clip16x9.mp4"), pipe, "cannot write the output file"},
        {kFavc, Fixture("clip16x9.mp4"), dir / "folder.mp4", "cannot write the output file"},
        {kFavc, Fixture("clip16x9.mp4"), device, "cannot write the output file"},
    };
    for (const auto& c : cases) {
        const Clock::time_point started = Clock::now();
        const RunResult r =
            RunProgram(c.program, {"-y", "-i", c.input, "-vcodec", "mpeg4", "-acodec", "aac", c.output}, {}, 10);
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(3)) << c.output;
        EXPECT_EQ(r.exitCode, 1) << c.output << "\n" << r.output;
        EXPECT_NE(r.output.find(c.words), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.output == pipe || c.input == script ? "it is a named pipe, not a file"
                                : c.output == device                  ? "it is a device, not a file"
                                                                      : "it is a folder"),
                  std::string::npos)
            << r.output;
    }
    // Left as they were.
    struct stat info {};
    EXPECT_TRUE(::stat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    EXPECT_TRUE(::stat("/dev/null", &info) == 0 && S_ISCHR(info.st_mode));
    EXPECT_FALSE(FileExists(dir / "out.mp4"));
}

// A named pipe put in the output's place after the check: the open that waits for its reader
// ends at its deadline, and at the first stop signal, leaving the pipe as it was.
TEST(EncoderOddFiles, AnOutputOpenThatWaitsEndsAtItsDeadlineOrAtAStop) {
    TempDir dir;
    const std::string pipe = MakeFifo(dir, "out.mp4");
    {
        kestrava::encoder::OutputContext oc;
        oc.Allocate(av_guess_format("mp4", nullptr, nullptr), "file:" + pipe);
        const Clock::time_point started = Clock::now();
        try {
            kestrava::encoder::OpenOutputFile(oc, pipe, std::chrono::milliseconds(300));
            ADD_FAILURE() << "opened";
        } catch (const kestrava::encoder::EncoderError& e) {
            EXPECT_NE(std::string(e.what()).find("did not open within 0.3 seconds"), std::string::npos) << e.what();
        }
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    }
    // The stop, in a process of its own (a stop cannot be taken back): SIGTERM while it waits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        kestrava::encoder::InstallStopHandlers();
        std::thread signal([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::kill(::getpid(), SIGTERM);
        });
        signal.detach();
        kestrava::encoder::OutputContext oc;
        oc.Allocate(av_guess_format("mp4", nullptr, nullptr), "file:" + pipe);
        const bool opened = kestrava::encoder::OpenOutputFile(oc, pipe, std::chrono::seconds(60));
        ::_exit(opened ? 2 : 0);
    }
    int status = -1;
    const Clock::time_point started = Clock::now();
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() - started > std::chrono::seconds(5)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    struct stat info {};
    EXPECT_TRUE(::stat(pipe.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

// A playlist, a concatenation list or a manifest names further files: favc refuses it at once,
// before anything it names is opened (a named pipe would wait in the system), even when what it
// names is real media.
TEST(EncoderOddFiles, AListOfOtherFilesIsRefusedAtOnce) {
    for (const Playlist& p : kPlaylists) {
        for (const bool namesMedia : {false, true}) {
            SCOPED_TRACE(std::string(p.name) + (namesMedia ? " naming a clip" : " naming a pipe"));
            TempDir dir;
            std::unique_ptr<PipeOpenWatch> watch;
            if (namesMedia) {
                const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i "
                                         "testsrc=duration=1:size=64x48:rate=10 -c:v mpeg2video '" +
                                         (dir / "piece.ts") + "' </dev/null";
                ASSERT_EQ(std::system(make.c_str()), 0) << make;
            } else {
                watch = std::make_unique<PipeOpenWatch>(MakeFifo(dir, "piece.ts"), std::chrono::seconds(5));
            }
            const std::string list = dir / p.name;
            WriteFile(list, p.text);
            const std::string out = dir / "out.mp4";
            const Clock::time_point started = Clock::now();
            const RunResult r = RunProgram(kFavc, {"-y", "-i", list, "-vcodec", "mpeg4", "-acodec", "aac", out}, {}, 20);
            EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
            EXPECT_EQ(r.exitCode, 1) << r.output;
            EXPECT_NE(r.output.find("cannot read the source"), std::string::npos) << r.output;
            EXPECT_NE(r.output.find("it is a list of other files"), std::string::npos) << r.output;
            EXPECT_FALSE(FileExists(out));
            if (watch) {
                EXPECT_FALSE(watch->ReaderWaited());
            }
        }
    }
}

// Whatever demuxer reads the input, it is not let open a further file: the open is refused at
// once instead of waiting for the named pipe (here the manifest demuxer, let through on purpose).
TEST(EncoderOddFiles, ADemuxerIsNotLetOpenAFurtherFile) {
    TempDir dir;
    PipeOpenWatch watch(MakeFifo(dir, "piece.ts"), std::chrono::seconds(5));
    const std::string list = dir / kPlaylists[1].name;
    WriteFile(list, kPlaylists[1].text);
    AVFormatContext* context = avformat_alloc_context();
    ASSERT_NE(context, nullptr);
    kestrava::av::RefuseFurtherOpens(*context);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const Clock::time_point started = Clock::now();
    const int result = avformat_open_input(&context, ("file:" + list).c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result >= 0) avformat_close_input(&context);
    EXPECT_LT(result, 0);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
    EXPECT_FALSE(watch.ReaderWaited());
}

// A read that waits inside the system (a share that stopped answering) never asks libavformat's
// interrupt callback; the watch wakes the reading thread with a signal once the read's time
// limit has passed. Here the wait is an open(2) of a named pipe nobody writes.
TEST(EncoderOddFiles, AReadWaitingInTheSystemIsWokenAtItsDeadline) {
    TempDir dir;
    const std::string pipe = MakeFifo(dir, "pipe.ts");
    // Should the watch not wake it, a writer lets the open go after 5 s (the test then fails).
    std::atomic<bool> done{false};
    std::thread rescue([&] {
        const Clock::time_point until = Clock::now() + std::chrono::seconds(5);
        while (!done && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!done) {
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) ::close(writer);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    kestrava::encoder::InputWatch inputWatch;
    const Clock::time_point started = Clock::now();
    int fd = -1;
    int error = 0;
    {
        kestrava::encoder::InputWatch::Reading reading(inputWatch, std::chrono::milliseconds(300));
        fd = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
        error = errno;
    }
    done = true;
    rescue.join();
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, EINTR);
    EXPECT_TRUE(inputWatch.TimedOut());
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(3));
}

}  // namespace
