#include "platform/AvMediaProbe.h"

#include "platform/AvLocalInput.h"
#include "platform/AvMediaExaminer.h"

#include "fakes/MediaCache.h"
#include "fakes/PipeOpenWatch.h"
#include "platform/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Clips made with the ffmpeg program, once per build (fakes/MediaCache.h), copied in for the suite.
class PlatformMediaProbe : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TestFolder>("kestrava-probe");
        Make("clip3.avi", "-f lavfi -i testsrc=duration=3:size=160x120:rate=10 -c:v mpeg4");
        Make("half.avi", "-f lavfi -i testsrc=duration=0.5:size=160x120:rate=10 -c:v mpeg4");
        Make("clip 'quoted\" naïve 映像.mp4",
             "-f lavfi -i testsrc=duration=7.5:size=160x120:rate=10 "
             "-f lavfi -i sine=duration=7.5 -c:v mpeg4 -c:a aac");
        Make("tone.mp3", "-f lavfi -i sine=duration=2.9 -c:a libmp3lame");
        // Raw MPEG video streams tell no length; libavformat guesses one from a bitrate field
        // that says nothing true (0.008 s for the first, none at all for the second).
        Make("raw 1.mpg", "-f lavfi -i testsrc=duration=4:size=160x120:rate=25 -c:v mpeg1video "
                          "-f mpeg1video");
        Make("raw 2.mpeg", "-f lavfi -i testsrc=duration=4:size=160x120:rate=25 -c:v mpeg2video "
                           "-f mpeg2video");
        std::string text;
        for (int i = 0; i < 1000; ++i) {
            text += "some notes about a video, one line of text\n";
        }
        folder_->WriteFile("notes.txt", text);  // libav would show it as 6 s of text video
        folder_->WriteFile("notes.avi", text);
        folder_->WriteFile("empty.avi", "");
    }
    static void TearDownTestSuite() { folder_.reset(); }

    // A copy of the clip the ffmpeg program makes from `arguments`, made once per build.
    static void Make(const std::string& name, const std::string& arguments) {
        const fs::path target = folder_->Path() / name;
        media_cache::CopyTo(media_cache::Ffmpeg(arguments, fs::path(name).extension().string()), target);
        ASSERT_TRUE(fs::exists(target)) << name;
    }

    static std::string In(const std::string& name) { return (folder_->Path() / name).string(); }

    static std::unique_ptr<TestFolder> folder_;
};

std::unique_ptr<TestFolder> PlatformMediaProbe::folder_;

TEST_F(PlatformMediaProbe, DurationsInWholeSecondsCut) {
    AvMediaProbe probe;
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {In("clip3.avi"), 3},
        {In("half.avi"), 0},
        {In("clip 'quoted\" naïve 映像.mp4"), 7},
        {In("tone.mp3"), 2},
        {In("link to clip3.avi"), 3},
        {In("raw 1.mpg"), 4},
        {In("raw 2.mpeg"), 4},
    };
    fs::create_symlink(In("clip3.avi"), In("link to clip3.avi"));
    for (const auto& [name, seconds] : cases) {
        EXPECT_EQ(probe.GetMediaDuration(name), seconds) << name;
    }
}

// The milliseconds tell a clip of half a second from a file that cannot be read, and the
// moments after a song's last whole second are there.
TEST_F(PlatformMediaProbe, MillisecondsOfShortClipsAndOfTheLastSecond) {
    AvMediaProbe probe;
    EXPECT_EQ(probe.GetMediaMilliseconds(In("half.avi")), 500);
    EXPECT_EQ(probe.GetMediaDuration(In("half.avi")), 0);
    EXPECT_NEAR(probe.GetMediaMilliseconds(In("tone.mp3")), 2900, 60);
    EXPECT_EQ(probe.GetMediaMilliseconds(In("notes.avi")), 0);
}

// A header that tells less than the streams hold (an ASF whose play time is 2 s short): the
// streams are converted to their end, and the duration says where that is.
TEST_F(PlatformMediaProbe, StreamsThatRunPastTheHeaderCount) {
    Make("clip7.wmv", "-f lavfi -i testsrc=duration=7:size=160x120:rate=10 -f lavfi -i sine=duration=7 "
                      "-c:v wmv2 -c:a wmav2");
    std::string bytes;
    {
        std::ifstream in(In("clip7.wmv"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file properties object; its play time (100 ns units, little-endian) lies 64 bytes in.
    const std::string guid("\xa1\xdc\xab\x8c\x47\xa9\xcf\x11\x8e\xe4\x00\xc0\x0c\x20\x53\x65", 16);
    const size_t at = bytes.find(guid);
    ASSERT_NE(at, std::string::npos);
    std::uint64_t play = 0;
    for (int i = 7; i >= 0; --i) play = play << 8 | static_cast<unsigned char>(bytes[at + 64 + i]);
    play -= 20000000;
    for (int i = 0; i < 8; ++i) bytes[at + 64 + i] = static_cast<char>(play >> (8 * i));
    folder_->WriteFile("short header.wmv", bytes);
    AvMediaProbe probe;
    EXPECT_NEAR(probe.GetMediaMilliseconds(In("short header.wmv")), 7000, 150);
    EXPECT_EQ(probe.GetMediaDuration(In("short header.wmv")), 7);
}

// Raw AAC and MP3 tell no length; libavformat guesses one from the first frames' bit rate and
// counts raw AAC frames at the first frames' sample rate. Streams joined byte for byte (a loud
// part at a high bit rate and a quiet one at a low, a part at another sample rate) last what
// their parts last: the cell (and so the whole-file row), the check's measure of the source, and
// a measure that reads only a head and windows of a file agree with that.
TEST_F(PlatformMediaProbe, RawSoundJoinedFromPartsLastsWhatItsPartsLast) {
    struct Case {
        const char* name;
        const char* first;   // the ffmpeg program's arguments for each part
        const char* second;
    };
    const Case cases[] = {
        {"rates.aac", "-f lavfi -i anoisesrc=r=48000:d=1:a=0.8 -c:a aac -b:a 192k",
         "-f lavfi -i sine=r=22050:d=3 -c:a aac -b:a 24k"},
        {"bitrates.aac", "-f lavfi -i anoisesrc=r=44100:d=1:a=0.8 -c:a aac -b:a 256k",
         "-f lavfi -i sine=r=44100:d=3 -c:a aac -b:a 24k"},
        {"rates.mp3", "-f lavfi -i anoisesrc=r=48000:d=1:a=0.8 -c:a libmp3lame -b:a 320k -write_xing 0",
         "-f lavfi -i sine=r=22050:d=3 -c:a libmp3lame -b:a 32k -write_xing 0"},
    };
    AvMediaProbe probe;
    AvMediaExaminer examiner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string extension = fs::path(c.name).extension().string();
        const fs::path first = media_cache::Ffmpeg(c.first, extension);
        const fs::path second = media_cache::Ffmpeg(c.second, extension);
        std::string bytes;
        for (const fs::path& part : {first, second}) {
            std::ifstream in(part, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), {});
        }
        const std::string joined = folder_->WriteFile(c.name, bytes);
        // Each part alone keeps one rate, which libavformat measures right.
        const double seconds =
            (probe.GetMediaMilliseconds(first.string()) + probe.GetMediaMilliseconds(second.string())) / 1000.0;
        ASSERT_GT(seconds, 3.9);
        EXPECT_NEAR(probe.GetMediaMilliseconds(joined) / 1000.0, seconds, 0.03);
        const TMediaFacts facts = examiner.ExamineSource(joined);
        EXPECT_NEAR(facts.EndSeconds, seconds, 0.03);
        EXPECT_NEAR(facts.AudioEndSeconds, seconds, 0.03);
        EXPECT_FALSE(facts.CutOff);
        // Read only a head of 4 KiB and sixteen windows of 2 KiB: the windows' seconds per byte
        // measure the rest, which a scale of the head's by the file's size would not (the loud
        // head costs several times the bits of the quiet rest).
        const AvInput input = OpenLocalInput(joined);
        ASSERT_TRUE(input);
        ASSERT_GE(avformat_find_stream_info(input.get(), nullptr), 0);
        ASSERT_EQ(input->duration_estimation_method, AVFMT_DURATION_FROM_BITRATE);
        const AvStreamEnds sampled = MeasureStreamEnds(*input, 0, 3, AvRawReadBound{4096, 16, 2048});
        EXPECT_NEAR(sampled.audio, seconds, seconds * 0.15);
        EXPECT_FALSE(sampled.cutOff);
    }
}

TEST_F(PlatformMediaProbe, WhatIsNoMediaGivesZero) {
    AvMediaProbe probe;
    const std::vector<std::string> names = {
        In("notes.txt"),
        In("notes.avi"),
        In("empty.avi"),
        In("missing.avi"),
        folder_->Path().string(),
        "",
    };
    for (const auto& name : names) {
        EXPECT_EQ(probe.GetMediaDuration(name), 0) << name;
    }
}

// Only regular files are opened: a named pipe would hold the open until a writer came, and a
// device or a folder is no media file, whatever its name says.
TEST_F(PlatformMediaProbe, WhatIsNoRegularFileIsRefusedAtOnce) {
    const std::string pipe = In("pipe.mp4");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, In("link to pipe.mp4"));
    folder_->MakeFolder("folder.avi");
    AvMediaProbe probe;
    for (const std::string& name :
         {pipe, In("link to pipe.mp4"), In("folder.avi"), std::string("/dev/zero")}) {
        EXPECT_EQ(probe.GetMediaDuration(name), 0) << name;
    }
}

// libavformat is interrupted when the time allowed for opening a file and reading its streams
// has passed, so that no input can hold the window; with no time at all, nothing is read.
TEST_F(PlatformMediaProbe, NoTimeToOpenGivesZero) {
    AvMediaProbe probe(AvProbeLimits{std::chrono::milliseconds(0)});
    EXPECT_EQ(probe.GetMediaDuration(In("clip3.avi")), 0);
}

// A raw stream is read to its end to learn its length; when the time for that runs out, the
// part read (here what the stream search had read already) is scaled up by the file's size.
TEST_F(PlatformMediaProbe, ARawStreamNotReadToTheEndInTimeIsScaledUp) {
    AvMediaProbe probe(AvProbeLimits{std::chrono::seconds(15), std::chrono::milliseconds(0)});
    for (const std::string& name : {In("raw 1.mpg"), In("raw 2.mpeg")}) {
        const std::int64_t seconds = probe.GetMediaDuration(name);
        EXPECT_GE(seconds, 3) << name;
        EXPECT_LE(seconds, 5) << name;
    }
}

// A playlist, a streaming manifest or a subtitle index names further files; one of them a named
// pipe nobody writes would hold the probe inside open(2), where no deadline is asked. Such inputs
// are refused before anything they name is opened, even when what they name is real media.
TEST_F(PlatformMediaProbe, InputsThatNameOtherFilesAreRefusedAtOnce) {
    struct Case {
        const char* name;
        const char* text;
        const char* pipe;  // the named pipe it names, or none (then it names copies of a clip)
    };
    const Case cases[] = {
        {"movie.avi", "ffconcat version 1.0\nfile fifo.avi\n", "fifo.avi"},
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\npiece.ts\n#EXT-X-ENDLIST\n",
         "piece.ts"},
        {"subs.idx",
         "# VobSub index file, v7 (do not modify this line!)\nsize: 720x480\n"
         "id: en, index: 0\ntimestamp: 00:00:01:000, filepos: 000000000\n",
         "subs.sub"},
        {"two clips.avi", "ffconcat version 1.0\nfile part.avi\nfile part.avi\n", nullptr},
    };
    AvMediaProbe probe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folder_->MakeFolder(std::string("names ") + c.name);
        const std::string list = folder_->WriteFile(folder.filename().string() + "/" + c.name, c.text);
        std::unique_ptr<PipeOpenWatch> watch;
        if (c.pipe != nullptr) {
            const std::string pipe = (folder / c.pipe).string();
            ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
            watch = std::make_unique<PipeOpenWatch>(pipe, std::chrono::seconds(3));
        } else {
            fs::copy_file(In("clip3.avi"), folder / "part.avi");
        }
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(probe.GetMediaDuration(list), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        if (watch) {
            EXPECT_FALSE(watch->ReaderWaited());
        }
    }
}

TEST_F(PlatformMediaProbe, NamesThatLookLikeAddressesAreFileNames) {
    // "pipe:3.avi" would otherwise name descriptor 3; as a file it is a copy of the 3 s clip.
    fs::copy_file(In("clip3.avi"), In("pipe:3.avi"));
    const fs::path before = fs::current_path();
    fs::current_path(folder_->Path());
    AvMediaProbe probe;
    const auto relative = probe.GetMediaDuration("pipe:3.avi");
    fs::current_path(before);
    EXPECT_EQ(relative, 3);
    EXPECT_EQ(probe.GetMediaDuration(In("pipe:3.avi")), 3);
}

}  // namespace
