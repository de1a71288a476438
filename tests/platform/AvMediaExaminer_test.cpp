// The output check on real files: outputs of the real encoder, a cut-off file, a file without
// its audio, and sources whose header promises more than they hold.
#include "platform/AvMediaExaminer.h"
#include "platform/AvMediaProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "conversion/CommandLineQuoting.h"
#include "fakes/MediaCache.h"
#include "platform/TestFolder.h"
#include "profiles/ModernOutputTables.h"

namespace fs = std::filesystem;

namespace {

std::string ShellWord(const std::string& text) {
    std::string word = "'";
    for (char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

class PlatformOutputCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<TestFolder>("kestrava-output-check");
        const std::string av = "-f lavfi -i testsrc=duration=3:size=160x120:rate=25 -f lavfi -i sine=duration=3";
        Ffmpeg(av + " -c:v mpeg4 -c:a aac", "source.mp4");
        Ffmpeg("-f lavfi -i testsrc=duration=3:size=160x120:rate=25 -c:v mpeg4", "silent.mp4");
        Ffmpeg(av + " -c:v mpeg4 -an", "no-audio.mp4");
        // The header at the front tells 8 s; the file is cut after the first second or so.
        Ffmpeg("-f lavfi -i testsrc=duration=8:size=160x120:rate=25 -f lavfi -i sine=duration=8 "
               "-c:v mpeg4 -c:a aac -movflags +faststart",
               "whole.mp4");
        CutCopy("whole.mp4", "cut-source.mp4", 40000);
        // Sound that ends long before the picture (in the last seconds only the picture runs).
        Ffmpeg("-f lavfi -i testsrc=duration=8:size=160x120:rate=25 -f lavfi -i sine=duration=2 "
               "-c:v mpeg4 -c:a aac",
               "short-sound.mp4");
        // The encoder's outputs at the program's usual settings.
        const std::string video = " -vcodec mpeg4 -acodec aac -b 128 -s 320x240 -r 15 -aspect 4:3 -ab 128 -vol 100 -ac 2 -ar 44100";
        Favc("source.mp4", video, "out.mp4");
        Favc("source.mp4", video + " -r 23.967 -ar 22050 -f mov", "out.mov");
        Favc("source.mp4", " -acodec aac -vn -ab 128 -vol 100 -ac 2 -ar 44100", "out.aac");
        Favc("source.mp4", " -acodec aac -vn -ab 64 -vol 100 -ac 1 -ar 22050", "out.m4a");
        Favc("source.mp4", " -acodec mp3 -vn -ab 128 -vol 100 -ac 2 -ar 44100", "out.mp3");
        Favc("silent.mp4", video, "silent-out.mp4");
        Favc("short-sound.mp4", " -acodec aac -vn -ab 128 -vol 100 -ac 2 -ar 44100", "short-sound.m4a");
        // The newer types at Normal quality.
        const char* const modern[] = {"out-h264.mp4", "out-hevc.mp4", "out-av1.webm",
                                      "out-mkv.mkv",  "out.opus",     "out.flac"};
        for (int type = 0; type < kModernOutputTypeCount; ++type)
            Favc("source.mp4", ModernEncoderArguments(type, 2, ModernPresetOptions(type, 2)), modern[type]);
        Favc("cut-source.mp4", video, "from-cut.mp4");
        // An output whose end never got written: its index is missing.
        CutCopy("out.mp4", "unfinished.mp4", fs::file_size(In("out.mp4")) / 2);
        // Outputs of the right length whose media data is damaged: the second half of what
        // their "mdat" box holds is zeros, their index intact.
        ZeroMediaData("out.mp4", "zeroed.mp4", 0.5, 1);
        ZeroMediaData("out.m4a", "zeroed.m4a", 0.5, 1);
        ZeroMediaData("out.mov", "zeroed.mov", 0.5, 1);
        // The same, zeroed only between 40 % and 60 % of the data: their first and last frames
        // decode.
        ZeroMediaData("out.mp4", "middle-zeroed.mp4", 0.4, 0.6);
        ZeroMediaData("out-h264.mp4", "middle-zeroed-h264.mp4", 0.4, 0.6);
        ZeroMediaData("out.m4a", "middle-zeroed.m4a", 0.4, 0.6);
    }
    static void TearDownTestSuite() { folder_.reset(); }

    // Each file is made once per build (fakes/MediaCache.h) and copied in; `made_` names the
    // cached files, which the files made from them name in their recipes.
    static void Ffmpeg(const std::string& arguments, const std::string& name) {
        made_[name] = media_cache::Ffmpeg(arguments, Extension(name));
        media_cache::CopyTo(made_[name], In(name));
    }
    static void Favc(const std::string& source, const std::string& options, const std::string& name) {
        // The encoder's build is part of the recipe: a rebuilt favc makes its outputs again.
        const fs::path favc = KESTRAVA_FAVC;
        const std::string build = std::to_string(fs::file_size(favc)) + " " +
                                  std::to_string(fs::last_write_time(favc).time_since_epoch().count());
        // Each option word quoted for the shell ("|" and "?" stand in the newer types' lines).
        std::string words;
        for (const std::string& word : SplitCommandLine(options)) words += " " + ShellWord(word);
        const std::string arguments = " -y -i " + ShellWord(made_.at(source).string()) + words + " -ss 00:00:00 -t 3 ";
        made_[name] = media_cache::Cached("favc " + build + arguments, Extension(name), [&](const std::string& path) {
            const std::string command =
                ShellWord(favc.string()) + arguments + ShellWord(path) + " >/dev/null 2>&1 </dev/null";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
        });
        media_cache::CopyTo(made_[name], In(name));
    }
    static void CutCopy(const std::string& from, const std::string& to, std::uintmax_t bytes) {
        made_[to] = media_cache::Cached("the first " + std::to_string(bytes) + " bytes of " + made_.at(from).string(),
                                        Extension(to), [&](const std::string& path) {
                                            std::ifstream in(made_.at(from), std::ios::binary);
                                            std::string data(bytes, '\0');
                                            in.read(data.data(), static_cast<std::streamsize>(bytes));
                                            std::ofstream(path, std::ios::binary) << data;
                                        });
        media_cache::CopyTo(made_[to], In(to));
    }
    static std::string Extension(const std::string& name) { return fs::path(name).extension().string(); }
    static std::string In(const std::string& name) { return (folder_->Path() / name).string(); }
    static std::string Read(const std::string& name) {
        std::ifstream in(In(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Copies an MP4-family file with the part of its top-level "mdat" payload from `begin` to
    // `end` (fractions of it) zeroed.
    static void ZeroMediaData(const std::string& from, const std::string& to, double begin, double end) {
        std::string data = Read(from);
        std::size_t at = 0;
        while (at + 8 <= data.size()) {
            std::uint64_t size = 0;
            for (int i = 0; i < 4; ++i) size = size << 8 | static_cast<unsigned char>(data[at + i]);
            std::size_t header = 8;
            if (size == 1) {
                size = 0;
                for (int i = 0; i < 8; ++i) size = size << 8 | static_cast<unsigned char>(data[at + 8 + i]);
                header = 16;
            } else if (size == 0) {
                size = data.size() - at;
            }
            if (data.compare(at + 4, 4, "mdat") == 0) {
                const auto payload = static_cast<double>(size - header);
                const auto first = static_cast<std::ptrdiff_t>(at + header + static_cast<std::size_t>(payload * begin));
                const auto last = static_cast<std::ptrdiff_t>(at + header + static_cast<std::size_t>(payload * end));
                std::fill(data.begin() + first, data.begin() + last, '\0');
                folder_->WriteFile(to, data);
                return;
            }
            ASSERT_GE(size, 8u) << from;
            at += static_cast<std::size_t>(size);
        }
        FAIL() << "no mdat box in " << from;
    }

    static std::unique_ptr<TestFolder> folder_;
    static std::map<std::string, fs::path> made_;
};

std::unique_ptr<TestFolder> PlatformOutputCheck::folder_;
std::map<std::string, fs::path> PlatformOutputCheck::made_;

TEST_F(PlatformOutputCheck, RealOutputsAreJudgedByTheirStreamsAndLength) {
    struct Case {
        const char* source;
        const char* output;
        bool audioOnly;
        const char* reason;  // empty: the output passes
    };
    const Case cases[] = {
        {"source.mp4", "out.mp4", false, ""},
        {"source.mp4", "out.mov", false, ""},
        {"source.mp4", "out.aac", true, ""},
        {"source.mp4", "out.m4a", true, ""},
        {"source.mp4", "out.mp3", true, ""},
        {"source.mp4", "out-h264.mp4", false, ""},
        {"source.mp4", "out-hevc.mp4", false, ""},
        {"source.mp4", "out-av1.webm", false, ""},
        {"source.mp4", "out-mkv.mkv", false, ""},
        {"source.mp4", "out.opus", true, ""},
        {"source.mp4", "out.flac", true, ""},
        // A silent clip gives a silent video, and that is all it can give.
        {"silent.mp4", "silent-out.mp4", false, ""},
        {"source.mp4", "no-audio.mp4", false, "the output holds no audio"},
        {"source.mp4", "out.mp3", false, "the output holds no video"},
        {"source.mp4", "missing.mp4", false, "the output cannot be read as a media file"},
        // The source's header tells 8 s, but the encoder found only what was left of it.
        {"cut-source.mp4", "from-cut.mp4", false, "the output lasts 1 s instead of 3 s"},
        // An audio-only output lasts what the source's sound lasts, not its picture.
        {"short-sound.mp4", "short-sound.m4a", true, ""},
        {"short-sound.mp4", "out.m4a", true, "the output lasts 3 s instead of 2 s"},
        // Cut off in the middle, though its header at the front still tells 3 s.
        {"source.mp4", "unfinished.mp4", false, "the output lasts 1.5 s instead of 3 s"},
    };
    AvMediaExaminer examiner;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " from " + c.source);
        const TMediaFacts source = examiner.Examine(In(c.source));
        ASSERT_TRUE(source.Opened);
        const TOutputExpectation expected = TOutputCheck::Expect(c.audioOnly, source, 0, 3);
        const TMediaFacts output = examiner.Examine(In(c.output));
        EXPECT_EQ(TOutputCheck::Judge(expected, output), c.reason)
            << "tells " << output.Seconds << " s, ends at " << output.EndSeconds << " s, "
            << output.FrameRate << " fps";
    }
}

// The first and last seconds of every stream are decoded: an output of the right length whose
// data is zeros from its middle on fails, naming the stream and where it stops decoding.
TEST_F(PlatformOutputCheck, AnOutputWhoseMediaDataIsDamagedFailsThoughItsLengthIsRight) {
    struct Case {
        const char* output;
        bool audioOnly;
        const char* stream;
    };
    const Case cases[] = {
        {"zeroed.mp4", false, "video"},
        {"zeroed.mov", false, "video"},
        {"zeroed.m4a", true, "audio"},
    };
    AvMediaExaminer examiner;
    const TMediaFacts source = examiner.Examine(In("source.mp4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const TMediaFacts output = examiner.Examine(In(c.output));
        EXPECT_NEAR(output.EndSeconds, 3, 0.1);  // its length alone would pass
        const std::string reason = TOutputCheck::Judge(TOutputCheck::Expect(c.audioOnly, source, 0, 3), output);
        const std::string prefix = std::string("the output's ") + c.stream + " cannot be decoded at ";
        ASSERT_EQ(reason.rfind(prefix, 0), 0u) << reason;
        // The zeros begin about half way through the data, and nothing before is at fault.
        EXPECT_GE(output.UndecodableAt, 1.0) << reason;
        EXPECT_LE(output.UndecodableAt, 3.0) << reason;
        // Read as a row's source: the same streams and length, and nothing decoded.
        const TMediaFacts asSource = examiner.ExamineSource(In(c.output));
        EXPECT_EQ(asSource.HasVideo, output.HasVideo);
        EXPECT_EQ(asSource.HasAudio, output.HasAudio);
        EXPECT_DOUBLE_EQ(asSource.EndSeconds, output.EndSeconds);
        EXPECT_TRUE(asSource.Undecodable.empty()) << asSource.Undecodable;
    }
}

// Only a few frames at each end are decoded; the middle between them is read too: damage there
// (here zeros from 40 % to 60 % of the data, which no frame at either end shows) fails the check,
// with a long run of pictures that depend on each other (H.264) as with short ones.
TEST_F(PlatformOutputCheck, AnOutputDamagedOnlyInItsMiddleFailsToo) {
    struct Case {
        const char* output;
        bool audioOnly;
        const char* stream;
    };
    const Case cases[] = {
        {"middle-zeroed.mp4", false, "video"},
        {"middle-zeroed-h264.mp4", false, "video"},
        {"middle-zeroed.m4a", true, "audio"},
    };
    AvMediaExaminer examiner;
    const TMediaFacts source = examiner.ExamineSource(In("source.mp4"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const TMediaFacts output = examiner.Examine(In(c.output));
        const std::string reason = TOutputCheck::Judge(TOutputCheck::Expect(c.audioOnly, source, 0, 3), output);
        const std::string prefix = std::string("the output's ") + c.stream + " cannot be decoded at ";
        ASSERT_EQ(reason.rfind(prefix, 0), 0u) << reason;
        EXPECT_GE(output.UndecodableAt, 0.5) << reason;
        EXPECT_LE(output.UndecodableAt, 2.5) << reason;
    }
}

// A file that would take long to read (here 1 GB, nearly all of it a hole of zeros after a real
// output) is read no longer than the examiner's bound; one it could not finish says so.
TEST_F(PlatformOutputCheck, ALargeFileIsReadNoLongerThanTheBound) {
    const std::chrono::milliseconds bound{300};
    AvMediaExaminer examiner(bound);
    const TMediaFacts source = examiner.Examine(In("source.mp4"));
    for (const char* name : {"out.mp3", "out.aac", "out.mp4"}) {
        SCOPED_TRACE(name);
        const std::string large = In(std::string("large-") + name);
        fs::copy_file(In(name), large, fs::copy_options::overwrite_existing);
        fs::resize_file(large, std::uintmax_t{1} << 30);
        const auto started = std::chrono::steady_clock::now();
        const TMediaFacts facts = examiner.Examine(large);
        const auto took = std::chrono::steady_clock::now() - started;
        fs::remove(large);
        // The bound, and what one last read or decode past it may take on a busy machine.
        EXPECT_LT(took, bound + std::chrono::seconds(2));
        const std::string verdict =
            TOutputCheck::Judge(TOutputCheck::Expect(std::string(name) != "out.mp4", source, 0, 3), facts);
        if (facts.TimedOut)
            EXPECT_EQ(verdict, TOutputCheck::kNotInTime);
        else  // read in time: its index tells where its data ends, and the zeros after are no stream
            EXPECT_EQ(verdict, "") << facts.EndSeconds;
    }
}

// A header that claims far more than its file holds (an AIFF whose frame count is a hundred times
// its sound) is no cut-off file: its streams read through to the end, and an output is held to
// them; a file whose index names data past its end is cut off, and held to its header.
TEST_F(PlatformOutputCheck, AHeaderTheStreamsContradictIsNotBelieved) {
    Ffmpeg("-f lavfi -i sine=duration=3 -c:a pcm_s16be", "claims.aiff");
    std::ifstream in(In("claims.aiff"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t comm = bytes.find("COMM");
    ASSERT_NE(comm, std::string::npos);
    // The frame count: big-endian, 10 bytes past "COMM" (after its size and the channels).
    std::uint32_t frames = 0;
    for (int i = 0; i < 4; ++i) frames = frames << 8 | static_cast<unsigned char>(bytes[comm + 10 + i]);
    frames *= 100;
    for (int i = 0; i < 4; ++i) bytes[comm + 10 + i] = static_cast<char>(frames >> (8 * (3 - i)));
    folder_->WriteFile("claims.aiff", bytes);
    AvMediaExaminer examiner;
    const TMediaFacts claims = examiner.ExamineSource(In("claims.aiff"));
    EXPECT_NEAR(claims.Seconds, 300, 1);
    EXPECT_NEAR(claims.EndSeconds, 3, 0.05);
    EXPECT_FALSE(claims.CutOff);
    EXPECT_NEAR(TOutputCheck::Expect(true, claims, 0, 300).Seconds, 3, 0.05);
    const TMediaFacts cut = examiner.ExamineSource(In("cut-source.mp4"));
    EXPECT_TRUE(cut.CutOff);
    EXPECT_EQ(TOutputCheck::Expect(false, cut, 0, 8).Seconds, 8);
}

// The batch keeps what its probe read of each source for the check: it must be what the
// examiner reads of it, for a whole source, a cut one, one whose sound ends early, a silent one,
// and one whose header claims far more than it holds.
TEST_F(PlatformOutputCheck, TheProbeReadsASourceAsTheCheckDoes) {
    std::map<std::string, TMediaFacts> kept;
    AvMediaProbe probe;
    probe.KeepFacts([&kept](const std::string& name, const TMediaFacts& facts) { kept[name] = facts; });
    AvMediaExaminer examiner;
    for (const char* name : {"source.mp4", "whole.mp4", "cut-source.mp4", "short-sound.mp4", "silent.mp4", "claims.aiff"}) {
        SCOPED_TRACE(name);
        if (!fs::exists(In(name))) continue;  // claims.aiff is made by the test above
        std::string summary;
        EXPECT_GT(probe.ReadMedia(In(name), summary), 0);
        ASSERT_EQ(kept.count(In(name)), 1u);
        const TMediaFacts& read = kept[In(name)];
        const TMediaFacts examined = examiner.ExamineSource(In(name));
        EXPECT_TRUE(read.Opened);
        EXPECT_EQ(read.HasVideo, examined.HasVideo);
        EXPECT_EQ(read.HasAudio, examined.HasAudio);
        EXPECT_DOUBLE_EQ(read.Seconds, examined.Seconds);
        EXPECT_DOUBLE_EQ(read.EndSeconds, examined.EndSeconds);
        EXPECT_DOUBLE_EQ(read.AudioEndSeconds, examined.AudioEndSeconds);
        EXPECT_EQ(read.CutOff, examined.CutOff);
    }
    EXPECT_GE(kept.size(), 5u);
}

TEST_F(PlatformOutputCheck, FactsOfSourcesAndNonMedia) {
    AvMediaExaminer examiner;
    const TMediaFacts whole = examiner.Examine(In("whole.mp4"));
    EXPECT_TRUE(whole.Opened && whole.HasVideo && whole.HasAudio);
    EXPECT_NEAR(whole.Seconds, 8, 0.05);
    EXPECT_DOUBLE_EQ(whole.FrameRate, 25);
    const TMediaFacts silent = examiner.Examine(In("silent.mp4"));
    EXPECT_TRUE(silent.HasVideo);
    EXPECT_FALSE(silent.HasAudio);
    // Raw AAC only estimates its length from its bit rate; it is read to its end instead.
    EXPECT_NEAR(examiner.Examine(In("out.aac")).Seconds, 3, 0.1);
    folder_->WriteFile("notes.txt", std::string(4000, 'x'));
    for (const std::string& name : {In("notes.txt"), In("missing.mp4"), folder_->Path().string(), std::string()})
        EXPECT_FALSE(examiner.Examine(name).Opened) << name;
}

}  // namespace
