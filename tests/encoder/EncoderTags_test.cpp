// The source's tags reach the outputs that hold tags: MP4, MOV and M4A in their own atoms, MP3 in
// ID3v2; ADTS AAC holds none, and MOV no album_artist and no track. A tag the file lacks is taken
// from its audio stream (Ogg keeps its comments there).

#include "EncoderTestSupport.h"

#include <gtest/gtest.h>

using namespace encoder_test;

namespace {

const std::string kFavc = ProgramPath("favc");

TEST(EncoderTags, SourceTagsInEveryOutputTypeThatHoldsThem) {
    const std::map<std::string, std::string> all = {
        {"title", "Über Title"}, {"artist", "The Artist"},       {"creation_time", "2021-03-04T05:06:07.000000Z"},
        {"album", "An Album"},   {"album_artist", "Various"},    {"date", "2021"},
        {"genre", "Rock"},       {"track", "3/9"},               {"comment", "Filmed live"}};
    struct Case {
        int type;
        const char* extension;
        std::vector<std::string> held;  // the tags the container keeps
    };
    const std::vector<std::string> nine = {"title", "artist", "creation_time", "album", "album_artist",
                                           "date",  "genre",  "track",         "comment"};
    const Case cases[] = {
        {0, ".mp4", nine},
        {1, ".mov", {"title", "artist", "creation_time", "album", "date", "genre", "comment"}},
        {2, ".aac", {}},
        {3, ".m4a", nine},
        {4, ".mp3", nine},
    };
    const std::string source = Fixture("tagged.mp4");
    MediaFacts in = Probe(source);
    for (const auto& [key, value] : all) {
        ASSERT_EQ(in.tags[key], value) << "the fixture's " << key;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        TempDir dir;
        const std::string out = dir / (std::string("out") + c.extension);
        Fragments f = FragmentsForType(c.type);
        f.segment = " -ss 00:00:00 -t 1";
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, source, f, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        MediaFacts m = Probe(out);
        for (const std::string& key : c.held)
            EXPECT_EQ(m.tags[key], all.at(key)) << key;
        if (c.held.empty()) {
            for (const auto& [key, value] : all)
                EXPECT_EQ(m.tags.count(key), 0u) << key;
        }
    }
}

// Where the file has a tag, it is kept; where it has none, the audio stream's tag of that name
// (in any letter case) is carried instead.
TEST(EncoderTags, StreamTagsFillWhatTheFileLacks) {
    struct Case {
        const char* source;
        int type;
        const char* extension;
        std::map<std::string, std::string> expected;  // absent: not in the output
    };
    const std::map<std::string, std::string> ogg = {
        {"title", "Über Title"}, {"artist", "The Artist"}, {"album", "An Album"}, {"album_artist", "Various"},
        {"date", "2021"},        {"genre", "Rock"},        {"track", "3/9"},      {"comment", "Filmed live"}};
    std::map<std::string, std::string> oggInMov = ogg;
    oggInMov.erase("album_artist");
    oggInMov.erase("track");
    const std::map<std::string, std::string> mkv = {{"title", "File Title"}, {"artist", "Stream Artist"}};
    const Case cases[] = {
        {"tagged.ogg", 4, ".mp3", ogg},     {"tagged.ogg", 3, ".m4a", ogg}, {"tagged.ogg", 1, ".mov", oggInMov},
        {"tagged.ogg", 2, ".aac", {}},      {"tagged.mkv", 0, ".mp4", mkv}, {"tagged.mkv", 4, ".mp3", mkv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " to " + c.extension);
        TempDir dir;
        const std::string out = dir / (std::string("out") + c.extension);
        Fragments f = FragmentsForType(c.type);
        f.segment = " -ss 00:00:00 -t 1";
        const RunResult r = RunCommandLine(BuildCommandLine(kFavc, Fixture(c.source), f, out));
        ASSERT_EQ(r.exitCode, 0) << r.output;
        MediaFacts m = Probe(out);
        for (const char* key :
             {"title", "artist", "album", "album_artist", "date", "genre", "track", "comment"}) {
            const auto want = c.expected.find(key);
            if (want == c.expected.end())
                EXPECT_EQ(m.tags.count(key), 0u) << key << " = " << m.tags[key];
            else
                EXPECT_EQ(m.tags[key], want->second) << key;
        }
    }
}

}  // namespace
