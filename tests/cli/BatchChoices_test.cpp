// The command's choices and sources, read without converting (--dry-run): what it takes, what it
// refuses and how it says so.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"

using namespace cli_test;

namespace {

// One row of the table: a label for the trace, the arguments added to the base run, the expected
// exit code and a piece of the expected standard error.
struct ChoiceCase {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    const char* errContains;  // "" when standard error must stay empty
};

class BatchChoices : public ::testing::Test {
protected:
    // Each test gets its own ProgramFolder, so profile files written by one test are never seen by
    // another.
    ProgramFolder folder;
};

TEST_F(BatchChoices, ValuesAreTheWindowsAndOthersAreRefusedWithTheOfferedOnes) {
    const std::string clip = Clip("clip.mp4").string();
    const std::string out = folder.Folder("out").string();
    // Exit code 0 means the choices were taken. Exit code 2 means an option was refused, and the
    // message lists the values that are offered.
    const ChoiceCase cases[] = {
        {"defaults", {}, 0, ""},
        {"quality in any case", {"--quality", "SUPERB"}, 0, ""},
        {"every type", {"--type", "m4a"}, 0, ""},
        {"unknown type", {"--type", "webm"}, 2,
         "--type: 'webm' is not offered; the values are: mp4, mov, aac, m4a, mp3, h264, hevc, av1, mkv, opus, flac"},
        {"a newer type", {"--type", "HEVC"}, 0, ""},
        {"a newer type's size", {"--type", "h264", "--video-size", "At most 720p"}, 0, ""},
        {"a portable type's size for a newer type", {"--type", "av1", "--video-size", "320x240"}, 2,
         "--video-size: '320x240' is not offered; the values are: Same as source, At most 2160p, At most 1440p, "
         "At most 1080p, At most 720p, At most 480p"},
        {"a newer type's size for a portable type", {"--video-size", "Same as source"}, 2,
         "the values are: 320x240"},
        {"a newer type's bitrate", {"--type", "mkv", "--video-bitrate", "constant quality"}, 0, ""},
        {"a newer type's aspect", {"--type", "mkv", "--aspect", "16:9"}, 2, "the values are: Same as source"},
        {"a newer audio type's rate", {"--type", "flac", "--sample-rate", "same as source"}, 0, ""},
        {"unknown quality", {"--quality", "best"}, 2, "low, acceptable, normal, excellent, superb"},
        {"size as shown", {"--video-size", "320x240"}, 0, ""},
        {"size not offered", {"--video-size", "640x480"}, 2, "--video-size: '640x480' is not offered; the values are: 320x240"},
        {"channels as shown", {"--channels", "2 channels, Stereo"}, 0, ""},
        {"channels by first word", {"--channels", "1"}, 0, ""},
        {"channels not offered", {"--channels", "6"}, 2, "1 channel, Mono, 2 channels, Stereo"},
        {"frame rate", {"--frame-rate", "23.967"}, 0, ""},
        {"frame rate not offered", {"--frame-rate", "60"}, 2, "14.985, 15, 23.967, 24, 25, 29.97, 30"},
        {"volume", {"--volume", "150"}, 0, ""},
        {"volume not offered", {"--volume", "110"}, 2, "--volume: '110' is not offered"},
        {"aspect", {"--aspect", "16:9"}, 0, ""},
        {"sample rate not offered", {"--sample-rate", "96000"}, 2, "22050, 32000, 44100, 48000"},
        {"no profiles stored", {"--profile", "Phone"}, 2, "there are no custom profiles"},
        {"start no time code", {"--start", "1:2"}, 2, "--start: '1:2' is no time code hh:mm:ss"},
        {"end before start", {"--start", "00:00:05", "--end", "00:00:02"}, 2, "--end must come after --start"},
        {"end at the beginning", {"--end", "00:00:00"}, 2, "--end must come after --start (00:00:00 when not given)"},
        {"end alone", {"--end", "00:00:01"}, 0, ""},
        {"jobs zero", {"--jobs", "0"}, 2, "kestrava-batch: --jobs: a whole number, 1 or more\n"},
        {"jobs negative", {"--jobs", "-2"}, 2, "--jobs: a whole number, 1 or more"},
        {"jobs not a number", {"--jobs", "two"}, 2, "--jobs: a whole number, 1 or more"},
        {"jobs two", {"--jobs", "2"}, 0, ""},
        {"unknown option", {"--speed", "2"}, 2, "--speed"},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Every run starts from a dry run of one clip into out; the case's options go after the
        // source.
        std::vector<std::string> arguments{"--dry-run", "--out", out, clip};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult run = RunProgram(folder.Batch(), arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // A taken run prints a dry-run line naming favc and nothing on standard error. A refused
        // run prints only the message and nothing on standard output.
        if (*c.errContains == '\0') {
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out.find("favc"), std::string::npos) << run.out;
        } else {
            EXPECT_NE(run.err.find(c.errContains), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    // Nothing of a refused batch reaches the log.
    EXPECT_TRUE(folder.LogMessages().empty());
}

TEST_F(BatchChoices, ACustomProfileOfTheProgramFolderIsTakenAndNotMixedWithTheValuesItHolds) {
    // The profile file as the window's Save writes it: the six indices.
    std::ofstream(folder.Path() / "Config" / "UserProfileInfo.ini")
        << "[Phone]\r\nPhone=0|4|4|8|0|3\r\n";
    const std::string clip = Clip("clip.mp4").string();
    const std::string out = folder.Folder("out").string();
    // The dry-run line shows the values the stored profile picks instead of the defaults.
    RunResult run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, "--profile", "Phone", clip});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(" -b 512"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" -r 25"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" -ar 48000"), std::string::npos) << run.out;

    // An explicit value given with --profile is refused with exit 2 rather than mixed into the
    // profile.
    run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, "--profile", "Phone",
                                      "--video-bitrate", "40", clip});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--video-bitrate cannot be given with --profile"), std::string::npos) << run.err;

    // An unknown profile name is refused with the stored names as the offered values.
    run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, "--profile", "Tablet", clip});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the values are: Phone"), std::string::npos) << run.err;

    // Help lists the stored profile names.
    run = RunProgram(folder.Batch(), {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("one of: Phone"), std::string::npos) << run.out;

    // The newer types' profiles are their own: the level and the words.
    std::ofstream(folder.Path() / "Config" / "ModernProfileInfo.ini")
        << "[Small]\r\nSmall=superb|At most 480p|Same as source|Constant quality|96|Same as source|48000\r\n";
    // For h264 the profile comes from the newer types' file. Its words become the level's -crf and
    // -preset, a 480 size limit and a 96k audio bitrate.
    run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, "--type", "h264", "--profile", "Small", clip});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(" -crf 18 -preset slow -vf "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("min(iw,480)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" -b:a 96k"), std::string::npos) << run.out;
    // Phone belongs to the portable types' file, so for h264 only Small is offered.
    run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, "--type", "h264", "--profile", "Phone", clip});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the values are: Small"), std::string::npos) << run.err;
    run = RunProgram(folder.Batch(), {"--help"});
    EXPECT_NE(run.out.find("Phone (for mp4, mov, aac, m4a, mp3); Small (for h264, hevc, av1, mkv, opus, flac)"),
              std::string::npos)
        << run.out;
}

TEST_F(BatchChoices, HelpListsEveryOptionWithItsValuesAndVersionTellsTheVersion) {
    const RunResult help = RunProgram(folder.Batch(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text :
         {"--type", "mp4 | mov | aac | m4a | mp3 | h264 | hevc | av1 | mkv | opus | flac", "--quality", "low | acceptable | normal | excellent | superb",
          "--profile", "--video-size", "320x240", "--frame-rate", "--video-bitrate", "40 | 80 | 128 | 256 | 512",
          "--audio-bitrate", "--channels", "1 channel, Mono | 2 channels, Stereo", "--sample-rate", "--aspect",
          "4:3 | 16:9", "320x240 (mp4, mov, aac, m4a, mp3); Same as source | At most 2160p | At most 1440p | "
          "At most 1080p | At most 720p | At most 480p (h264, hevc, av1, mkv, opus, flac)",
          "Constant quality | 1000 | 2500", "--volume", "0 | 25 | 50", "500", "--start", "--end", "--out", "--jobs", "--quiet",
          "--json", "--report", "--dry-run", "--recursive", "--list", "--version", "130"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    const RunResult version = RunProgram(folder.Batch(), {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "kestrava-batch 1.4.0.0\n");
    // With no arguments at all the run refuses with exit 2, because there is nothing to convert.
    const RunResult none = RunProgram(folder.Batch(), {});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("no sources given"), std::string::npos) << none.err;
}

// The output file of each dry-run line (its last word, unquoted).
std::vector<std::string> Outputs(const std::string& dryRun) {
    std::vector<std::string> outputs;
    std::istringstream lines(dryRun);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind gives the last space. For "... -i a.mp4 /o/a.mp4" the word is "/o/a.mp4"; a line
        // with no space gives npos + 1 = 0, which is the whole line.
        std::string last = line.substr(line.rfind(' ') + 1);
        // When the word starts with a quote, its first and last characters are dropped, so
        // "'/o/a.mp4'" becomes "/o/a.mp4".
        if (last.size() > 1 && last.front() == '\'') last = last.substr(1, last.size() - 2);
        // Only the file name is kept, so the expected lists do not depend on where out is.
        outputs.push_back(fs::path(last).filename().string());
    }
    return outputs;
}

TEST_F(BatchChoices, SourcesAreFilesFoldersAndListsAndTheUnusableAreEachRefusedWithOneLine) {
    const fs::path work = folder.Folder("sources");
    CopyClip(Clip("a.mp4"), work / "a.mp4");
    CopyClip(Clip("b.avi"), work / "b.avi");
    CopyClip(Clip("c.mov"), work / "deeper" / "c.mov");
    std::ofstream(work / "notes.txt") << "not media";
    std::ofstream(work / "broken.mp4") << "no media at all, only text";
    const fs::path pipe = work / "pipe.mp4";
    // The pipe carries an accepted extension. Opening a named pipe for reading blocks until a
    // writer comes, so it has to be refused without being opened.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string out = folder.Folder("out").string();

    // A folder: its files of the accepted types, by name; a pipe in it is refused, not opened.
    RunResult run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, work.string()});
    // Exit 1 means some sources were refused while the others still produced lines. Each output
    // takes the default .mp4, so b.avi becomes b.mp4.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(Outputs(run.out), (std::vector<std::string>{"a.mp4", "b.mp4"}));
    EXPECT_NE(run.err.find(pipe.string() + ": is a named pipe, not a file\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(work.string() + "/broken.mp4: cannot be read as media"), std::string::npos) << run.err;

    // --recursive takes the sub-folders too.
    run = RunProgram(folder.Batch(), {"--dry-run", "--recursive", "--out", out, work.string()});
    // With --recursive, deeper/c.mov is found as well.
    EXPECT_EQ(Outputs(run.out), (std::vector<std::string>{"a.mp4", "b.mp4", "c.mp4"}));

    // Files one by one, with the refused among them: each refusal is one line, the rest go on.
    const std::vector<std::string> given{(work / "a.mp4").string(), (work / "missing.avi").string(),
                                         "/dev/null", (work / "notes.txt").string(),
                                         (work / "deeper" / "c.mov").string()};
    std::vector<std::string> arguments{"--dry-run", "--out", out};
    arguments.insert(arguments.end(), given.begin(), given.end());
    run = RunProgram(folder.Batch(), arguments);
    // The refusals appear in the order the sources were given, one line each, and the usable files
    // still get their lines.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Outputs(run.out), (std::vector<std::string>{"a.mp4", "c.mp4"}));
    EXPECT_EQ(run.err,
              "kestrava-batch: " + given[1] + ": no such file or folder\n"
              "kestrava-batch: /dev/null: is a device, not a file\n"
              "kestrava-batch: " + given[3] + ": is not of a type Kestrava converts (its extension)\n");

    // A list from a file and from standard input; blank lines and CR LF endings are fine.
    const fs::path list = work / "list.txt";
    // The list holds b before a with a blank CR LF line between them, and the output order follows
    // the list rather than the names.
    std::ofstream(list) << (work / "b.avi").string() << "\r\n\r\n" << (work / "a.mp4").string() << "\n";
    run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, "--list", list.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Outputs(run.out), (std::vector<std::string>{"b.mp4", "a.mp4"}));
    // "-" reads the list from standard input, which RunProgram's third argument supplies.
    run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, "--list", "-"},
                     (work / "deeper" / "c.mov").string() + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Outputs(run.out), (std::vector<std::string>{"c.mp4"}));
    // A list that cannot be read is an option error with exit 2, unlike a missing source, which
    // gives exit 1.
    run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, "--list", (work / "nolist").string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--list: " + (work / "nolist").string() + " cannot be read"), std::string::npos);

    // A file that cannot be read (root reads everything, so only where the test is no root).
    if (::geteuid() != 0) {
        const fs::path locked = CopyClip(Clip("a.mp4"), work / "locked.mp4");
        // perms::none leaves no read permission; the check is skipped for root, which can read it
        // anyway.
        fs::permissions(locked, fs::perms::none);
        run = RunProgram(folder.Batch(), {"--dry-run", "--out", out, locked.string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(locked.string() + ": cannot be read: Permission denied"), std::string::npos) << run.err;
    }
}

TEST_F(BatchChoices, DryRunLinesAreShellQuotedAndGiveTheEncoderItsArgumentsUnchanged) {
    const fs::path work = folder.Folder("odd names");
    // The names hold a single quote, double quotes, a $ variable, a leading dash and non-ASCII
    // letters, and the output folder holds $ and quotes too.
    const std::vector<std::string> names{"it's \"quoted\" $HOME.mp4", "-leading dash.mp4", "épreuve ünï.avi"};
    const fs::path out = folder.Path() / "work" / "out $x 'q'";
    // "--" ends the options, so "-leading dash.mp4" is taken as a source and not as an option.
    std::vector<std::string> arguments{"--dry-run", "--out", out.string(), "--"};
    for (const std::string& name : names) arguments.push_back(CopyClip(Clip("a.mp4"), work / name).string());
    const RunResult run = RunProgram(folder.Batch(), arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    size_t index = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(index, names.size());
        // The shell hands the words to printf, one a line: the encoder's own arguments.
        const RunResult shell = RunProgram("/bin/sh", {"-c", "printf '%s\\n' " + line});
        ASSERT_EQ(shell.exitCode, 0) << line;
        std::vector<std::string> words;
        std::istringstream split(shell.out);
        for (std::string word; std::getline(split, word);) words.push_back(word);
        // A line has at least five words: the encoder, -y, -i, the input and, last, the output.
        ASSERT_GE(words.size(), 5u) << line;
        EXPECT_EQ(words[0], folder.AppPath() + "favc");
        EXPECT_EQ(words[1], "-y");
        EXPECT_EQ(words[2], "-i");
        EXPECT_EQ(words[3], (work / names[index]).string());
        EXPECT_EQ(fs::path(words.back()).parent_path(), folder.Path() / "work" / "out $x 'q'");
        ++index;
    }
    // There must be exactly one line for each source.
    EXPECT_EQ(index, names.size());
    // Nothing was converted or written: no output folder's file, no log, no script.
    // Nothing was converted or written but the output folder, which the lines need.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(fs::exists(folder.Path() / "log.txt"));
    EXPECT_FALSE(fs::exists(folder.Path() / "VideoFile.avs"));
    // A line runs as it is.
    const RunResult first = RunProgram("/bin/sh", {"-c", run.out.substr(0, run.out.find('\n'))});
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_GT(ProbeSeconds(out / "it's \"quoted\" $HOME.mp4"), 1.5);
}

}  // namespace
