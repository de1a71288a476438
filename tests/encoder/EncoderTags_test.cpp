// The source's global tags reach the outputs that hold tags: MP4, MOV and M4A in their own
// atoms, MP3 in ID3v2; ADTS AAC holds none.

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

}  // namespace
