#include <gtest/gtest.h>

#include <filesystem>

#include "conversion/CommandLineQuoting.h"
#include "conversion/RowBuild.h"
#include "conversion/RowOutput.h"
#include "fakes/ConversionRig.h"
#include "fakes/MemoryCheckBox.h"
#include "fakes/MemoryFileSystem.h"
#include "fakes/TempFolder.h"
#include "storage/Errors.h"
#include "storage/UserSettings.h"

namespace {

const char* const kMp4Line =
    "C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\clip.avi\" -vcodec mpeg4 -acodec aac -b 128 "
    "-s 320x240 -r 15 -aspect 4:3 -ab 128 -vol 100 -ac 2 -ar 44100 -ss 00:00:10 -t 90 "
    "\"D:\\Out\\clip.mp4\"";

// The four worked command lines, character for character, under Windows naming.
class ConversionWorkedExamples : public ::testing::Test {
protected:
    ConversionWorkedExamples() : fs('\\'), rig("C:\\Tools\\Conv\\", WindowsNaming(), fs, "D:\\Out") {
        fs.AddFolder("C:\\Tools\\Conv");
        fs.AddFolder("D:\\Video");
        rig.SelectExampleOptions();
        rig.list.AddFile("D:\\Video\\clip.avi", "00:02:00", "00:00:10", "00:01:40");
        rig.list.AddFile("D:\\Video\\show.rmvb", "00:02:00", "00:00:10", "00:01:40");
    }
    // Keeps the whole row in `built`; returns its command line. The row never runs: the name
    // its build took is given back, so that the output folder holds no file named clip again.
    std::string Build(int outputType, const std::string& file) {
        rig.sel.outputType.SetItemIndex(outputType);
        built = rig.proc.BuildRow(file);
        SettleRowOutput(built, TRowEnd::NotRun, rig.lib);
        return built.CommandLine;
    }

    MemoryFileSystem fs;
    ConversionRig rig;
    TConversionRow built;
};

TEST_F(ConversionWorkedExamples, Mp4) {
    EXPECT_EQ(Build(0, "D:\\Video\\clip.avi"), kMp4Line);
    EXPECT_EQ(built.StartSeconds, 10);
    EXPECT_EQ(built.LengthSeconds, 90);
    EXPECT_TRUE(fs.DirectoryExists("D:\\Out"));
    EXPECT_EQ(*fs.ReadFile("C:\\Tools\\Conv\\log.txt"),
              "Dunmarrow 2024-05-14 09:05:07|Output directory D:\\Out\\\r\n");
}

TEST_F(ConversionWorkedExamples, Mov) {
    EXPECT_EQ(Build(1, "D:\\Video\\clip.avi"),
              "C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\clip.avi\" -vcodec mpeg4 -acodec aac "
              "-b 128 -s 320x240 -r 15 -aspect 4:3 -ab 128 -vol 100 -ac 2 -ar 44100 -f mov "
              "-ss 00:00:10 -t 90 \"D:\\Out\\clip.mov\"");
}

TEST_F(ConversionWorkedExamples, Mp3) {
    EXPECT_EQ(Build(4, "D:\\Video\\clip.avi"),
              "C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\clip.avi\" -acodec mp3 -vn -ab 128 "
              "-vol 100 -ac 2 -ar 44100 -ss 00:00:10 -t 90 \"D:\\Out\\clip.mp3\"");
}

TEST_F(ConversionWorkedExamples, RealMediaGoesThroughTheScript) {
    EXPECT_EQ(Build(0, "D:\\Video\\show.rmvb"),
              "C:\\Tools\\Conv\\ravc.exe -y -i \"C:\\Tools\\Conv\\VideoFile.avs\" -vcodec mpeg4 "
              "-acodec aac -b 128 -s 320x240 -r 15 -aspect 4:3 -ab 128 -vol 100 -ac 2 -ar 44100 "
              "-ss 00:00:10 -t 90 \"D:\\Out\\show.mp4\"");
    EXPECT_EQ(*fs.ReadFile("C:\\Tools\\Conv\\VideoFile.avs"),
              "DirectShowSource(\"D:\\Video\\show.rmvb\", fps=29.9700898503294, convertfps=true)\r\n");
    EXPECT_EQ(rig.lib.ConvertParam.InputFile, "C:\\Tools\\Conv\\VideoFile.avs");
    EXPECT_EQ(rig.lib.ConvertParam.ExePath, "C:\\Tools\\Conv\\ravc.exe");
}

TEST_F(ConversionWorkedExamples, ScriptNamesEverySourceAndCapitalRmIsNotRealMedia) {
    rig.list.AddFile("D:\\Video\\old.RM", "00:02:00", "00:00:10", "00:01:40");
    const std::string line = Build(0, "D:\\Video\\old.RM");
    EXPECT_EQ(line.rfind("C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\old.RM\"", 0), 0u) << line;
    EXPECT_EQ(*fs.ReadFile("C:\\Tools\\Conv\\VideoFile.avs"),
              "DirectShowSource(\"D:\\Video\\old.RM\", fps=29.9700898503294, convertfps=true)\r\n");
}

TEST_F(ConversionWorkedExamples, SelectorsWithoutSelectionGiveTheDefaults) {
    for (ISelector* s : {(ISelector*)&rig.sel.videoBitrate, (ISelector*)&rig.sel.videoSize,
                         (ISelector*)&rig.sel.frameRate, (ISelector*)&rig.sel.aspect,
                         (ISelector*)&rig.sel.audioBitrate, (ISelector*)&rig.sel.volume,
                         (ISelector*)&rig.sel.channels, (ISelector*)&rig.sel.sampleRate})
        s->SetItemIndex(-1);
    EXPECT_EQ(Build(0, "D:\\Video\\clip.avi"),
              "C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\clip.avi\" -vcodec mpeg4 -acodec aac "
              "-b 512 -s 320x240 -r 25 -aspect 4:3 -ab 64  -ac 2 -ar 44100 -ss 00:00:10 -t 90 "
              "\"D:\\Out\\clip.mp4\"");
    // No output type: the built-in codec text and extension.
    EXPECT_EQ(Build(-1, "D:\\Video\\clip.avi"),
              "C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\clip.avi\" -vcodec xvid -acodec mp3 "
              "-b 512 -s 320x240 -r 25 -aspect 4:3 -ab 64  -ac 2 -ar 44100 -ss 00:00:10 -t 90 "
              "\"D:\\Out\\clip.avi\"");
}

TEST_F(ConversionWorkedExamples, SegmentFromTheLastMatchingRow) {
    struct Case {
        std::string start, end, segment;
    } cases[] = {
        {"00:00:30", "00:00:00", " -ss 00:00:30 -t -30"},  // negative, passed as it is
        {"00:01", "00:01:40", " -ss 00:01 -t 100"},         // two pieces count as 0
        {"01:00:00", "100:00:00", " -ss 01:00:00 -t 356400"},
    };
    for (const Case& c : cases) {
        rig.list.AddFile("d:\\video\\CLIP.AVI", "00:02:00", c.start, c.end);  // later, other case
        const std::string line = Build(0, "D:\\Video\\clip.avi");
        EXPECT_NE(line.find(c.segment + " \"D:\\Out\\clip.mp4\""), std::string::npos) << line;
    }
    // A file that is in no row is converted whole.
    const std::string whole = Build(0, "D:\\Video\\other.avi");
    EXPECT_NE(whole.find("-ar 44100 \"D:\\Out\\other.mp4\""), std::string::npos) << whole;
    EXPECT_EQ(built.StartSeconds, 0);
    EXPECT_EQ(built.LengthSeconds, -1);  // none
}

// The duration cell holds the source's length cut to whole seconds: a row that ends where the
// source ends asks for a second more, so that an 8.32 s clip is converted to 8.32 s, not 8, and a
// clip shorter than a second at all. A row whose end was moved keeps its length.
TEST_F(ConversionWorkedExamples, ARowThatEndsWithTheSourceIsConvertedToItsTrueEnd) {
    struct Case {
        std::string duration, start, end, segment;
        double length;
    } cases[] = {
        {"00:00:08", "00:00:00", "00:00:08", " -ss 00:00:00 -t 9", 9},      // as added
        {"00:00:00", "00:00:00", "00:00:00", " -ss 00:00:00 -t 1", 1},      // under a second
        {"00:00:46", "00:00:10", "00:00:46", " -ss 00:00:10 -t 37", 37},    // start moved
        {"00:00:46", "00:00:10", "00:00:45", " -ss 00:00:10 -t 35", 35},    // end moved
        {"100:00:00", "00:00:00", "100:00:00", " -ss 00:00:00 -t 360001", 360001},
        {"00:02:00", "00:01:00", "00:00:30", " -ss 00:01:00 -t -30", -30},  // end before start
        {"2 min", "00:00:00", "00:02:00", " -ss 00:00:00 -t 120", 120},     // no time code
    };
    for (const Case& c : cases) {
        rig.list.AddFile("D:\\Video\\clip.avi", c.duration, c.start, c.end);  // the last row wins
        const std::string line = Build(0, "D:\\Video\\clip.avi");
        EXPECT_NE(line.find(c.segment + " \"D:\\Out\\clip.mp4\""), std::string::npos) << line;
        EXPECT_EQ(built.LengthSeconds, c.length) << line;
    }
}

TEST_F(ConversionWorkedExamples, TheSelectedCustomProfileIsAppliedAgain) {
    fs.AddFile("C:\\Tools\\Conv\\Config\\UserProfileInfo.ini", "\r\n[Web]\r\nWeb=0|6|4|0|0|3\r\n");
    rig.sel.customProfile.SetItems({"Web"});
    rig.sel.customProfile.SetItemIndex(0);
    const std::string line = Build(0, "D:\\Video\\clip.avi");
    EXPECT_NE(line.find("-b 512 -s 320x240 -r 30 -aspect 4:3 -ab 16 -vol 100 -ac 1 -ar 48000"),
              std::string::npos)
        << line;
}

TEST_F(ConversionWorkedExamples, UncreatableOutputFolderIsLoggedAndTheBuildGoesOn) {
    fs.AddFile("D:\\Out", "a file where the folder should be");
    EXPECT_EQ(Build(0, "D:\\Video\\clip.avi"), std::string(kMp4Line));
    EXPECT_EQ(*fs.ReadFile("C:\\Tools\\Conv\\log.txt"),
              "Dunmarrow 2024-05-14 09:05:07|Output directory error. ->D:\\Out\\\r\n");
}

// The newer types' rows, from a settings value: favc, the input, the type's encoder arguments in
// the ffmpeg program's spelling, the segment and the output with the type's extension, in the
// shape of the portable types' lines.
TEST_F(ConversionWorkedExamples, NewerTypesJoinTheirEncoderArgumentsInTheSameShape) {
    const TConversionSource clip{"D:\\Video\\clip.avi", TSourceCells{"00:02:00", "00:00:10", "00:01:40"}};
    auto settingsOf = [](const std::string& type) {
        TConversionSettings settings;
        settings.OutputType = type;
        settings.Quality = "normal";
        settings.Options = StartUpOptions(type);
        settings.OutputFolder = "D:\\Out";
        return settings;
    };
    // Each row never runs: the name its build took is given back.
    TConversionRow row = BuildRow(settingsOf("h264"), clip, rig.lib);
    SettleRowOutput(row, TRowEnd::NotRun, rig.lib);
    EXPECT_EQ(row.CommandLine,
              "C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\clip.avi\" -vcodec libx264 -pix_fmt yuv420p -crf 22 "
              "-preset fast -fps_mode passthrough -acodec aac -b:a 160k -ar 48000 -map 0:V:0? -map 0:a:0? "
              "-map_chapters 0 -movflags +faststart -ss 00:00:10 -t 90 \"D:\\Out\\clip.mp4\"");
    EXPECT_EQ(row.LengthSeconds, 90);

    const struct {
        const char* type;
        const char* output;
        bool audioOnly;
    } types[] = {{"hevc", "clip.mp4", false}, {"av1", "clip.webm", false}, {"mkv", "clip.mkv", false},
                 {"opus", "clip.opus", true}, {"flac", "clip.flac", true}};
    for (const auto& t : types) {
        row = BuildRow(settingsOf(t.type), clip, rig.lib);
        SettleRowOutput(row, TRowEnd::NotRun, rig.lib);
        EXPECT_EQ(row.OutputFile, std::string("D:\\Out\\") + t.output) << t.type;
        EXPECT_EQ(row.AudioOnly, t.audioOnly) << t.type;
        const int type = ModernTypeIndex(t.type);
        EXPECT_EQ(row.CommandLine, "C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\clip.avi\"" +
                                       ModernEncoderArguments(type, 2, ModernPresetOptions(type, 2)) +
                                       " -ss 00:00:10 -t 90 \"" + row.OutputFile + "\"");
    }

    // A RealMedia source goes through the script as for every type.
    row = BuildRow(settingsOf("mkv"), TConversionSource{"D:\\Video\\show.rmvb", std::nullopt}, rig.lib);
    EXPECT_EQ(row.CommandLine.rfind("C:\\Tools\\Conv\\ravc.exe -y -i \"C:\\Tools\\Conv\\VideoFile.avs\" -vcodec libx264", 0), 0u)
        << row.CommandLine;
}

// A list without a selection gives its default word, no quality level gives Normal's; a word of
// the portable types' lists does not fit a newer type and fails the build before anything is
// written.
TEST_F(ConversionWorkedExamples, NewerTypesWithoutSelectionsTakeTheDefaultsAndForeignWordsFail) {
    const TConversionSource clip{"D:\\Video\\clip.avi", std::nullopt};
    TConversionSettings settings;
    settings.OutputType = "hevc";
    settings.OutputFolder = "D:\\Other";
    settings.Options = StartUpOptions("mp4");
    EXPECT_THROW(BuildRow(settings, clip, rig.lib), ConvertError);
    EXPECT_FALSE(fs.DirectoryExists("D:\\Other"));
    EXPECT_FALSE(fs.ReadFile("C:\\Tools\\Conv\\VideoFile.avs").has_value());

    settings = TConversionSettings{};
    settings.OutputType = "opus";
    settings.OutputFolder = "D:\\Elsewhere";
    EXPECT_EQ(BuildRow(settings, clip, rig.lib).CommandLine,
              "C:\\Tools\\Conv\\favc.exe -y -i \"D:\\Video\\clip.avi\" -acodec libopus -vn -b:a 160k "
              "-map 0:a:0 -map_chapters 0 \"D:\\Elsewhere\\clip.opus\"");
}

// The same builds under the program's own naming, in real folders.
class ConversionNativeNaming : public ::testing::Test {
protected:
    ConversionNativeNaming()
        : rig(tmp.Slash() + "prog/", NativeNaming(), DefaultFileSystem(), tmp / "out") {
        std::filesystem::create_directories(tmp.Path() / "prog");
        std::filesystem::create_directories(tmp.Path() / "src");
        rig.SelectExampleOptions();
    }
    std::string AddSource(const std::string& name) {
        const std::string path = tmp / ("src/" + name);
        TempFolder::Write(path, "x");
        rig.list.AddFile(path, "00:02:00", "00:00:10", "00:01:40");
        return path;
    }
    // The encoder's arguments after the program path.
    std::vector<std::string> Arguments(int outputType, const std::string& path) {
        rig.sel.outputType.SetItemIndex(outputType);
        const std::string line = rig.proc.BuildConvertParameter(path);
        const std::string program = tmp.Slash() + "prog/favc";
        EXPECT_EQ(line.rfind(program + " ", 0), 0u) << line;
        return SplitCommandLine(line.substr(program.size()));
    }

    TempFolder tmp;
    ConversionRig rig;
    MemoryCheckBox show, shutdown;
};

TEST_F(ConversionNativeNaming, OutputNamesSkipTakenBaseNames) {
    const std::string src = AddSource("clip.avi");
    auto args = Arguments(0, src);
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args.back(), tmp / "out/clip.mp4");  // the folder was created
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Path() / "out"));

    TempFolder::Write(tmp / "out/CLIP.MP4", "");
    TempFolder::Write(tmp / "out/clip_1.wav", "");
    EXPECT_EQ(Arguments(0, src).back(), tmp / "out/clip_2.mp4");

    // The source itself in the output folder blocks its base name.
    rig.edtOutputFolder.SetText(tmp / "src");
    EXPECT_EQ(Arguments(0, src).back(), tmp / "src/clip_1.mp4");

    // A base name that holds "_" gets its own counter.
    rig.edtOutputFolder.SetText(tmp / "out");
    const std::string mine = AddSource("my_clip.avi");
    TempFolder::Write(tmp / "out/my_clip.mov", "");
    EXPECT_EQ(Arguments(0, mine).back(), tmp / "out/my_clip_1.mp4");
    // A folder named like the output does not block it.
    std::filesystem::create_directories(tmp.Path() / "out" / "show");
    EXPECT_EQ(Arguments(4, AddSource("show.avi")).back(), tmp / "out/show.mp3");
}

TEST_F(ConversionNativeNaming, OddFileNamesReachTheEncoderUnchanged) {
    for (const std::string name : {"two  blanks.avi", "say \"hi\".avi", "-dash.avi",
                                   "\xc3\xa9t\xc3\xa9.avi", "it's.avi"}) {
        const std::string src = AddSource(name);
        const auto args = Arguments(0, src);
        ASSERT_GE(args.size(), 4u) << name;
        EXPECT_EQ(args[0], "-y");
        EXPECT_EQ(args[2], src);
        EXPECT_EQ(args.back(), tmp / ("out/" + name.substr(0, name.size() - 4) + ".mp4"));
    }
}

// A relative OutDir from a hand-edited settings file names a folder in the program folder,
// where the encoder runs: that folder is made, searched for taken names and written to, never
// one relative to the window's own working folder.
TEST_F(ConversionNativeNaming, RelativeOutputFolderIsTheProgramFoldersEverywhere) {
    const std::string relative = "kestrava relative out";
    std::filesystem::remove_all(relative);  // what a failed run left in the working folder
    std::filesystem::create_directories(tmp.Path() / "prog/Config");
    TempFolder::Write(tmp / "prog/Config/UserSettings.ini", "[USRInfo]\r\nOutDir=" + relative + "\r\n");
    TUserSettings(tmp.Slash() + "prog/").LoadUserSettings(show, shutdown, rig.edtOutputFolder);
    const std::string folder = tmp.Slash() + "prog/" + relative;
    EXPECT_EQ(rig.edtOutputFolder.Text(), folder);

    const std::string src = AddSource("clip.avi");
    EXPECT_EQ(Arguments(0, src).back(), folder + "/clip.mp4");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    TempFolder::Write(folder + "/clip.mp4", "an earlier output");
    EXPECT_EQ(Arguments(0, src).back(), folder + "/clip_1.mp4");
    EXPECT_FALSE(std::filesystem::exists(relative));  // nothing in the test's working folder
    std::filesystem::remove_all(relative);
    EXPECT_NE(TempFolder::Read(tmp / "prog/log.txt").find("|Output directory " + folder + "/\r\n"),
              std::string::npos);
}

TEST_F(ConversionNativeNaming, ScriptAndLogInTheProgramFolder) {
    const std::string src = AddSource("film.rm");
    rig.sel.outputType.SetItemIndex(0);
    const std::string line = rig.proc.BuildConvertParameter(src);
    EXPECT_EQ(line.rfind(tmp.Slash() + "prog/ravc -y -i \"" + tmp.Slash() + "prog/VideoFile.avs\"", 0),
              0u)
        << line;
    EXPECT_EQ(TempFolder::Read(tmp / "prog/VideoFile.avs"),
              "DirectShowSource(\"" + src + "\", fps=29.9700898503294, convertfps=true)\n");
    EXPECT_EQ(TempFolder::Read(tmp / "prog/log.txt"),
              "Dunmarrow 2024-05-14 09:05:07|Output directory " + tmp.Slash() + "out/\r\n");
}

// The script names the source on one line whatever its path holds: a path with a CR or an LF
// is written as an escaped string, every other path exactly as before.
TEST_F(ConversionNativeNaming, ScriptStaysOneLineForPathsWithLineBreaks) {
    struct Case {
        std::string name;      // of the source file in src/
        std::string argument;  // the script's first argument; "@" stands for the src folder
    };
    const std::string tail = ", fps=29.9700898503294, convertfps=true)\n";
    const std::vector<Case> cases = {
        {"plain.rm", "\"@/plain.rm\""},
        {"say \"hi\" \\n.rm", "\"@/say \"hi\" \\n.rm\""},
        {"tab\there.rmvb", "\"@/tab\there.rmvb\""},
        {"line\nbreak.rm", "e\"@/line\\nbreak.rm\""},
        {"cr\rlf\r\n.rmvb", "e\"@/cr\\rlf\\r\\n.rmvb\""},
        {"\n\"quoted\\\" \\n.rm", "e\"@/\\n\\\"quoted\\\\\\\" \\\\n.rm\""},
    };
    rig.sel.outputType.SetItemIndex(0);
    for (const Case& c : cases) {
        const std::string src = AddSource(c.name);
        rig.proc.BuildConvertParameter(src);
        std::string argument = c.argument;
        argument.replace(argument.find('@'), 1, tmp / "src");
        EXPECT_EQ(TempFolder::Read(tmp / "prog/VideoFile.avs"), "DirectShowSource(" + argument + tail)
            << c.name;
    }
}

}  // namespace
