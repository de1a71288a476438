// Names that are not UTF-8 in the report and the JSON events: the text shows U+FFFD, and the
// exact bytes travel beside it, so that bad\xff.mp4 and bad\xfe.mp4 can be told apart; the
// report's command line the same.
#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"

using namespace cli_test;

namespace {

std::string FromBase64(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    unsigned int group = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        group = group << 6 | static_cast<unsigned int>(digits.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>(group >> bits & 0xFF);
        }
    }
    return bytes;
}

// The output folder of the settings the report tells, named with bytes that are not UTF-8.
TEST(BatchNameBytes, AnOutputFolderThatIsNotUtf8IsGivenWholeInTheSettingsToo) {
    ProgramFolder folder;
    const fs::path out = folder.Folder("out\xfd");
    const fs::path report = folder.Path() / "report.json";
    const RunResult run = RunProgram(folder.Batch(), {"--quiet", "--out", out.string(), "--report", report.string(),
                                                     CopyClip(Clip("a.mp4"), folder.Folder("in") / "a.mp4").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json settings = ReadJson(report)["context"]["settings"];
    ASSERT_TRUE(settings.contains("out_base64")) << settings;
    EXPECT_EQ(FromBase64(settings["out_base64"]), out.string());
}

TEST(BatchNameBytes, ANameThatIsNotUtf8IsGivenWholeInBase64BesideItsText) {
    ProgramFolder folder;
    const fs::path in = folder.Folder("in");
    const fs::path out = folder.Folder("out");
    const fs::path ff = CopyClip(Clip("a.mp4"), in / "bad\xff.mp4");
    const fs::path fe = CopyClip(Clip("a.mp4"), in / "bad\xfe.mp4");
    const fs::path accented = CopyClip(Clip("a.mp4"), in / "caf\xc3\xa9.mp4");
    const fs::path report = folder.Path() / "report.json";
    const RunResult run = RunProgram(folder.Batch(), {"--json", "--quiet", "--jobs", "1", "--out", out.string(),
                                                     "--report", report.string(), accented.string(),
                                                     fe.string(), ff.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The command line too: its arguments are given whole beside their text, in their order.
    const nlohmann::json context = ReadJson(report)["context"];
    const std::vector<std::string> argv = {folder.Batch().string(), "--json", "--quiet", "--jobs", "1", "--out",
                                           out.string(), "--report", report.string(), accented.string(),
                                           fe.string(), ff.string()};
    ASSERT_TRUE(context.contains("arguments_base64")) << context;
    ASSERT_EQ(context["arguments_base64"].size(), argv.size());
    for (std::size_t i = 0; i < argv.size(); ++i)
        EXPECT_EQ(FromBase64(context["arguments_base64"][i]), argv[i]) << i;
    const nlohmann::json rows = ReadJson(report)["rows"];
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        fs::path source, output;
    } expected[] = {{accented, out / "caf\xc3\xa9.mp4"}, {fe, out / "bad\xfe.mp4"}, {ff, out / "bad\xff.mp4"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string source = rows[i]["source"];
        if (i == 0) {
            EXPECT_EQ(source, accented.string());
            EXPECT_EQ(rows[i]["output"], expected[i].output.string());
            EXPECT_FALSE(rows[i].contains("source_base64"));
            EXPECT_FALSE(rows[i].contains("output_base64"));
            continue;
        }
        EXPECT_NE(source.find("bad\xEF\xBF\xBD.mp4"), std::string::npos) << source;  // U+FFFD
        EXPECT_EQ(FromBase64(rows[i].value("source_base64", "")), expected[i].source.string());
        EXPECT_EQ(FromBase64(rows[i].value("output_base64", "")), expected[i].output.string());
        EXPECT_TRUE(rows[i].contains("command_base64"));
        EXPECT_TRUE(fs::exists(expected[i].output));
    }
    // The events carry the same fields.
    int started = 0;
    for (const nlohmann::json& event : JsonLines(run.out))
        if (event["event"] == "row-started" && event.contains("source_base64")) ++started;
    EXPECT_EQ(started, 2);
}

}  // namespace
