/*
 * Tests ResolveEncoderArguments, which splits a command line into a program and its arguments and
 * returns nothing unless the program is one of the named encoders in the given folder. Table cases
 * write '@' for the test folder and are expanded before the call.
 */
#include "platform/ProgramResolution.h"

#include "platform/TestFolder.h"

#include <gtest/gtest.h>

namespace {

struct ResolutionCase {
    const char* Name;
    std::string Line;                    // "@" stands for the test folder
    EncoderPrograms Programs;
    std::vector<std::string> Expected;   // "@" likewise; empty: no program
};

std::string Expand(std::string text, const std::string& folder) {
    // Searching again from just after the inserted folder keeps a '@' inside the folder path from
    // being replaced again.
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, folder);
        at += folder.size();
    }
    return text;
}

TEST(PlatformProgramResolution, OnlyTheEncodersOfTheProgramFolderRun) {
    TestFolder folder("kestrava-resolution");
    folder.CopyHelper("my prog/favc");
    folder.CopyHelper("my prog/ravc");
    folder.CopyHelper("my prog/other");
    folder.CopyHelper("my prog/favcx");
    // Decoys named after the parts of the folder's path that end before a blank.
    folder.CopyHelper("my");
    folder.CopyHelper("my prog/favc -y");
    folder.MakeFolder("empty prog");
    const EncoderPrograms programs{folder.Path().string() + "/my prog", {"favc", "ravc"}};
    const EncoderPrograms slashed{folder.Path().string() + "/my prog/", {"favc", "ravc"}};
    const EncoderPrograms missing{folder.Path().string() + "/empty prog", {"favc", "ravc"}};
    // An empty encoder name must not let the folder itself, or a path ending in a slash, count as
    // a program.
    const EncoderPrograms nameless{folder.Path().string() + "/my prog", {""}};

    const std::vector<ResolutionCase> cases = {
        {"our favc under a folder with a blank", "@/my prog/favc -y -i \"in put.avi\" \"out.mp4\"",
         programs, {"@/my prog/favc", "-y", "-i", "in put.avi", "out.mp4"}},
        {"our ravc", "@/my prog/ravc -y", programs, {"@/my prog/ravc", "-y"}},
        {"folder given with its trailing slash", "@/my prog/favc -y", slashed,
         {"@/my prog/favc", "-y"}},
        {"nothing after the program", "@/my prog/favc", programs, {"@/my prog/favc"}},
        {"leading and doubled blanks", "  @/my prog/favc   a\tb", programs,
         {"@/my prog/favc", "a", "b"}},
        {"bare name", "favc -y", programs, {"@/my prog/favc", "-y"}},
        {"quoted full path", "\"@/my prog/favc\" -i x", programs,
         {"@/my prog/favc", "-i", "x"}},
        {"quoted bare name", "\"ravc\" -i x", programs, {"@/my prog/ravc", "-i", "x"}},
        {"our encoder missing: no decoy instead", "@/my prog/favc -y", missing, {}},
        {"another program of the folder", "@/my prog/other -y", programs, {}},
        {"a longer name that begins with ours", "@/my prog/favcx -y", programs, {}},
        {"a file named after a part of the folder", "@/my prog -y", programs, {}},
        {"a program elsewhere", "@/my -y", programs, {}},
        {"the folder spelled differently", "@/my  prog/favc -y", programs, {}},
        {"quoted decoy", "\"@/my\" prog/favc -y", programs, {}},
        {"quoted path with more after it", "\"@/my prog/favc -y\"", programs, {}},
        {"an empty name is no program", "@/my prog/ -y", nameless, {}},
        {"unclosed quote", "\"@/my prog/favc -y", programs, {}},
        {"empty line", "", programs, {}},
        {"blanks only", "  \t ", programs, {}},
    };
    const std::string root = folder.Path().string();
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const auto& e : c.Expected) {
            expected.push_back(Expand(e, root));
        }
        // An empty expected list means the line must resolve to no program at all, with no decoy
        // run in its place.
        EXPECT_EQ(ResolveEncoderArguments(Expand(c.Line, root), c.Programs), expected) << c.Name;
    }
}

}  // namespace
