// The command converting real clips: the window's command lines, names, log lines and output
// check; the report, the events, the progress lines and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <unistd.h>

#include "cli/BatchFileSystem.h"
#include "cli/BatchRun.h"
#include "cli/CliTestSupport.h"
#include "fakes/ConversionRig.h"
#include "fakes/MediaCache.h"
#include "media/TimeCode.h"
#include "platform/AvMediaProbe.h"
#include "text/ProcessorCount.h"

using namespace cli_test;

namespace {

// The window's own builder over the command's program folder, writing nothing (no log line,
// no script), with the selectors as the window's user would set them.
struct WindowBuilder {
    // The rig gets a reference to `quiet`, so its log and script writes go through that file
    // system rather than into the program folder. `out` must be the same folder later passed to
    // the command's --out, because the window names its output in that folder.
    explicit WindowBuilder(const ProgramFolder& folder, const fs::path& out)
        : quiet(DefaultFileSystem(), true), rig(folder.AppPath(), NativeNaming(), quiet, out.string()) {}

    // The command line the window builds for `source` with output type `type` and the row's
    // segment from `start` to `end` (empty: the whole file).
    std::string Line(const fs::path& source, int type, const std::string& start = "",
                     const std::string& end = "") {
        // The duration is read from the real file, so the row's cells hold what the window's list
        // shows for this clip rather than a fixed length.
        AvMediaProbe probe;
        const std::string duration = SecondsToTimeCode(probe.GetMediaDuration(source.string()));
        // Clearing the rows leaves only this source's row, so a second call on one builder does
        // not add a second row.
        rig.list.rows.clear();
        // An empty start becomes "00:00:00" and an empty end becomes the probed duration. That
        // makes the row span the whole file, which is what the command does without --start or
        // --end.
        rig.list.AddFile(source.string(), duration, start.empty() ? "00:00:00" : start,
                         end.empty() ? duration : end);
        // `type` is a position in the window's output-type list. Callers pass the index that
        // matches the word they give to --type, for example 4 for mp3.
        rig.sel.outputType.SetItemIndex(type);
        // Applying the profile after picking the type sets the type's preset into the selectors
        // before the line is built. Without it, the line would carry whatever the selectors held
        // before.
        rig.proc.ApplyQualityProfile();
        return rig.proc.BuildConvertParameter(source.string());
    }

    // Members are built in declaration order, so `quiet` exists before `rig` is built and takes a
    // reference to it. Swapping these two fields would hand the rig an unbuilt object.
    TBatchFileSystem quiet;
    ConversionRig rig;
};

// Compares whole lines only: a log line that merely contains `line` does not count.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class BatchRun : public ::testing::Test {
protected:
    // Each test gets a fresh program folder, so log lines and outputs from one test never reach
    // another.
    ProgramFolder folder;
};

TEST_F(BatchRun, EveryOutputTypeRunsTheWindowsCommandLineAndLogsIt) {
    // The position of each word here is also the window's list index used by WindowBuilder::Line,
    // so this order must follow that list.
    const char* const types[] = {"mp4", "mov", "aac", "m4a", "mp3"};
    const fs::path clip = CopyClip(Clip("clip.avi"), folder.Folder("in") / "clip.avi");
    for (int type = 0; type < 5; ++type) {
        SCOPED_TRACE(types[type]);
        // Each type gets its own output folder and report. Each run therefore starts from a folder
        // holding nothing from the type before it.
        const fs::path out = folder.Folder(std::string("out-") + types[type]);
        // Built before the run, while the output folder is as empty as the command finds it when
        // it picks its output name.
        const std::string expected = WindowBuilder(folder, out).Line(clip, type);
        const fs::path report = out / "report.json";
        const RunResult run = RunProgram(folder.Batch(), {"--type", types[type], "--out", out.string(),
                                                    "--report", report.string(), clip.string()});
        // ASSERT ends the whole test, not just this type, and prints the command's standard error.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const nlohmann::json rows = ReadJson(report)["rows"];
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["command"], expected);
        // The output is the source's stem with the type word as extension, placed in the --out
        // folder, for example out-mov/clip.mov.
        EXPECT_EQ(rows[0]["output"], (out / (std::string("clip.") + types[type])).string());
        EXPECT_EQ(rows[0]["check"], "passed");
        EXPECT_TRUE(Contains(folder.LogMessages(), "parameter: " + expected));
        // More than 1.5 seconds of media proves the encoder actually wrote the clip, not an empty
        // or cut-off file.
        EXPECT_GT(ProbeSeconds(out / (std::string("clip.") + types[type])), 1.5);
    }
}

TEST_F(BatchRun, OptionsAndTheSegmentGiveTheWindowsCommandLineToo) {
    const fs::path clip = CopyClip(Clip("clip.mp4", 4), folder.Folder("in") / "clip.mp4");
    // Each case pairs the command's arguments with a function that sets the same values on the
    // window's selectors. `start` and `end` are the segment cells; an empty end means the probed
    // duration.
    struct Case {
        int type;
        std::vector<std::string> arguments;
        void (*select)(SelectorSet&);
        const char* start;
        const char* end;
    } cases[] = {
        {0, {"--type", "mp4", "--video-bitrate", "256", "--frame-rate", "15", "--aspect", "16:9",
             "--volume", "150", "--start", "00:00:01", "--end", "00:00:03"},
         [](SelectorSet& s) {
             // Each index is the list position of the word the arguments give, for example 3 for a
             // video bitrate of 256. These must follow the lists' order.
             s.videoBitrate.SetItemIndex(3);
             s.frameRate.SetItemIndex(1);
             s.aspect.SetItemIndex(1);
             s.volume.SetItemIndex(6);
         },
         "00:00:01", "00:00:03"},
        {4, {"--type", "mp3", "--quality", "low", "--channels", "2", "--sample-rate", "48000",
             "--audio-bitrate", "192", "--start", "00:00:02"},
         [](SelectorSet& s) {
             s.quality.SetItemIndex(0);
             s.channels.SetItemIndex(1);
             s.sampleRate.SetItemIndex(3);
             s.audioBitrate.SetItemIndex(7);
         },
         "00:00:02", ""},
    };
    // A new WindowBuilder for each case starts the window's selectors fresh, so one case's options
    // do not leak into the next.
    for (const Case& c : cases) {
        const fs::path out = folder.Folder("out" + std::to_string(c.type));
        WindowBuilder window(folder, out);
        // The window: the type and quality first (each applies its preset), then the options.
        window.rig.sel.outputType.SetItemIndex(c.type);
        c.select(window.rig.sel);
        // The quality and the options set by `select` are recorded now. Applying the quality
        // profile below resets the options to its preset, and the recorded values are then put
        // back on top.
        const int quality = window.rig.sel.quality.ItemIndex();
        std::vector<std::pair<MemorySelector*, int>> options;
        for (MemorySelector* s : {&window.rig.sel.videoBitrate, &window.rig.sel.frameRate,
                                  &window.rig.sel.aspect, &window.rig.sel.volume,
                                  &window.rig.sel.channels, &window.rig.sel.sampleRate,
                                  &window.rig.sel.audioBitrate})
            options.emplace_back(s, s->ItemIndex());
        // Re-selecting the recorded quality and applying its profile mirrors a user picking the
        // level before opening the options dialog.
        window.rig.sel.quality.SetItemIndex(quality);
        window.rig.proc.ApplyQualityProfile();
        // Restoring the options after the preset makes the user's choices win over it, as the
        // command's explicit options must.
        for (auto& [selector, index] : options) selector->SetItemIndex(index);
        AvMediaProbe probe;
        const std::string duration = SecondsToTimeCode(probe.GetMediaDuration(clip.string()));
        // `*c.end` is false for an empty string, so a case without an end runs to the clip's end.
        // The mp3 case, for example, gets 00:00:02 to the probed duration.
        window.rig.list.AddFile(clip.string(), duration, c.start, *c.end ? c.end : duration);
        const std::string expected = window.rig.proc.BuildConvertParameter(clip.string());

        std::vector<std::string> arguments = c.arguments;
        const fs::path report = out / "report.json";
        // The source goes last, after --out and --report.
        arguments.insert(arguments.end(), {"--out", out.string(), "--report", report.string(), clip.string()});
        const RunResult run = RunProgram(folder.Batch(), arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadJson(report)["rows"][0]["command"], expected);
        EXPECT_TRUE(Contains(folder.LogMessages(), "parameter: " + expected));
    }
}

TEST_F(BatchRun, SourcesOfOneNameRunningAtOnceGetNamesOfTheirOwn) {
    const fs::path out = folder.Folder("out");
    // Two jobs let two of the three same-named sources run at the same time.
    std::vector<std::string> arguments{"--jobs", "2", "--out", out.string(), "--report",
                                       (out / "report.json").string()};
    // The three copies sit in folders a, b and c but share the name clip.mp4, so each would claim
    // out/clip.mp4.
    for (const char* sub : {"a", "b", "c"})
        arguments.push_back(CopyClip(Clip("clip.mp4"), folder.Folder(sub) / "clip.mp4").string());
    const RunResult run = RunProgram(folder.Batch(), arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json report = ReadJson(out / "report.json");
    std::vector<std::string> outputs;
    for (const nlohmann::json& row : report["rows"]) {
        outputs.push_back(row["output"]);
        EXPECT_EQ(row["check"], "passed");
    }
    // Rows keep the sources' order. The first gets the plain name and the others get _1 and _2, so
    // no two conversions write one file. Exact equality also fixes which source gets which suffix.
    EXPECT_EQ(outputs, (std::vector<std::string>{(out / "clip.mp4").string(), (out / "clip_1.mp4").string(),
                                                 (out / "clip_2.mp4").string()}));
    for (const std::string& output : outputs) EXPECT_GT(ProbeSeconds(output), 1.5) << output;
    // The report's top-level "jobs" records the --jobs value the run used.
    EXPECT_EQ(report["jobs"], 2);
}

TEST_F(BatchRun, AFailedRowIsReportedLoggedAndCountedAndTheRestConvert) {
    const fs::path in = folder.Folder("in");
    const fs::path good = CopyClip(Clip("good.mp4"), in / "good.mp4");
    // A clip without sound cannot become an MP3.
    const fs::path silent = in / "silent.mp4";
    // testsrc alone gives two seconds of 160x120 video and no audio stream, so the mp3 conversion
    // has nothing to encode. The path is single-quoted for the shell.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 '" +
                           silent.string() + "'").c_str()), 0);
    const fs::path broken = in / "broken.avi";
    // The file starts like a RIFF container but holds nothing else, so probing finds no duration
    // and the command refuses it before converting.
    std::ofstream(broken) << "RIFF but nothing else";
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
    const RunResult run = RunProgram(folder.Batch(), {"--type", "mp3", "--out", out.string(), "--report",
                                                report.string(), silent.string(), broken.string(),
                                                good.string()});
    // One failed row and one refused source make the exit status 1 even though the good clip
    // converted.
    EXPECT_EQ(run.exitCode, 1);
    const nlohmann::json json = ReadJson(report);
    ASSERT_EQ(json["rows"].size(), 3u);
    // The first row is the silent clip: it was given first and it ran.
    const nlohmann::json& failed = json["rows"][0];
    EXPECT_EQ(failed["source"], silent.string());
    EXPECT_EQ(failed["result"], "failed");
    EXPECT_NE(failed["reason"], "");
    EXPECT_EQ(json["rows"][1]["result"], "converted");
    // "exit_code" is the good row's encoder status; the report's own "exit_code" is checked
    // separately.
    EXPECT_EQ(json["rows"][1]["exit_code"], 0);
    EXPECT_EQ(json["rows"][1]["check"], "passed");
    EXPECT_GT(json["rows"][1]["seconds"].get<double>(), 0);
    // The refused source was given second but comes last: rows that ran are listed first, and
    // refusals follow them.
    const nlohmann::json& refused = json["rows"][2];
    EXPECT_EQ(refused["source"], broken.string());
    EXPECT_EQ(refused["result"], "refused");
    EXPECT_EQ(refused["reason"], "cannot be read as media (no duration)");
    EXPECT_EQ(json["totals"]["rows"], 3);
    EXPECT_EQ(json["totals"]["converted"], 1);
    EXPECT_EQ(json["totals"]["failed"], 1);
    EXPECT_EQ(json["totals"]["refused"], 1);
    // The report repeats the process's exit status, so a reader of the file alone can see how the
    // batch ended.
    EXPECT_EQ(json["exit_code"], 1);
    EXPECT_EQ(json["interrupted"], false);

    // The window's log lines: the folder and command line of every row, the failure's reason.
    const std::vector<std::string> log = folder.LogMessages();
    // The folder line ends with a separator, as the window writes it.
    EXPECT_TRUE(Contains(log, "Output directory " + out.string() + "/"));
    // A failed row still had its command line built and logged before it ran.
    EXPECT_TRUE(Contains(log, "parameter: " + failed["command"].get<std::string>()));
    EXPECT_TRUE(Contains(log, "parameter: " + json["rows"][1]["command"].get<std::string>()));
    EXPECT_TRUE(Contains(log, "Convert failure: " + silent.string() + " -> " + failed["reason"].get<std::string>()));

    // Standard error is no terminal here: one plain line per start and end, then the totals.
    EXPECT_NE(run.err.find("kestrava-batch: " + broken.string() + ": cannot be read as media"), std::string::npos);
    // The counter reads "of 2" because only the two sources that ran are counted. Progress lines
    // show file names only, not folders.
    EXPECT_NE(run.err.find("[1/2] start silent.mp4 -> silent.mp3\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[1/2] FAILED silent.mp4: " + failed["reason"].get<std::string>() + "\n"), std::string::npos) << run.err;
    // Two spaces follow "done" and the output name.
    EXPECT_NE(run.err.find("[2/2] done  good.mp3  "), std::string::npos) << run.err;
    // The totals line counts all three sources, refused one included.
    EXPECT_NE(run.err.find("3 rows: 1 converted, 1 failed, 1 refused in "), std::string::npos) << run.err;
}

// The window takes a file whose name is only an extension and names its output the same way;
// the encoder reads that name's extension by the same rule, so it converts.
TEST_F(BatchRun, ASourceNamedOnlyByItsExtensionConverts) {
    // The file's whole name is ".mp4", inside its own folder.
    const fs::path source = CopyClip(Clip("clip.avi"), folder.Folder("hidden") / ".mp4");
    const fs::path out = folder.Folder("out");
    // The folder is given, not the file, so the command lists it and takes the dot-named file as a
    // source. With no --type, the output is named ".mp4" as well.
    const RunResult run = RunProgram(folder.Batch(), {"--out", out.string(), source.parent_path().string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GT(ProbeSeconds(out / ".mp4"), 1.5);
}

TEST_F(BatchRun, JsonPrintsOneObjectPerEventAndQuietKeepsStandardErrorEmpty) {
    const fs::path in = folder.Folder("in");
    const fs::path a = CopyClip(Clip("a.mov"), in / "a.mov");
    const fs::path b = CopyClip(Clip("b.mp4"), in / "b.mp4");
    const fs::path out = folder.Folder("out");
    // none.mp4 does not exist, so that source is refused while a.mov and b.mp4 convert with two
    // jobs.
    const RunResult run = RunProgram(folder.Batch(), {"--json", "--quiet", "--jobs", "2", "--out", out.string(),
                                                a.string(), (in / "none.mp4").string(), b.string()});
    EXPECT_EQ(run.exitCode, 1);
    // With --quiet, the missing source's refusal is the only text on standard error: no progress
    // or totals lines.
    EXPECT_EQ(run.err, "kestrava-batch: " + (in / "none.mp4").string() + ": no such file or folder\n");
    const std::vector<nlohmann::json> events = JsonLines(run.out);
    // At least six events: the refusal, two row-started, two row-ended and batch-ended.
    ASSERT_GE(events.size(), 6u);
    // The refusal is printed before any row starts.
    EXPECT_EQ(events.front()["event"], "refused");
    EXPECT_EQ(events.back()["event"], "batch-ended");
    EXPECT_EQ(events.back()["totals"]["converted"], 2);
    EXPECT_EQ(events.back()["totals"]["refused"], 1);
    int started = 0, ended = 0;
    for (const nlohmann::json& event : events) {
        if (event["event"] == "row-started") {
            ++started;
            EXPECT_FALSE(event["command"].get<std::string>().empty());
        }
        if (event["event"] == "row-ended") {
            ++ended;
            EXPECT_EQ(event["result"], "converted");
            EXPECT_EQ(event["check"], "passed");
        }
    }
    // Each converted source starts once and ends once, with no duplicate events under two jobs.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(ended, 2);
}

}  // namespace

namespace {

TEST_F(BatchRun, TheReportOpensWithWhatMadeItAndReplacesTheOldOneWhole) {
    const fs::path clip = CopyClip(Clip("clip.mp4"), folder.Folder("in") / "clip.mp4");
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
    // A reader that opened the old report keeps reading the old one: the new one is renamed over
    // it, never written into it.
    std::ofstream(report) << "{\"old\": true}\n";
    // The hard link shares the old report's file. If the command wrote into that file, the link
    // would show the new content too. Only writing a new file and renaming it over the path leaves
    // the link holding the old JSON.
    fs::create_hard_link(report, folder.Folder("reader") / "held.json");
    // The arguments are kept so the report's recorded "arguments" can be compared with them.
    const std::vector<std::string> arguments = {"--type", "mp3", "--channels", "1", "--jobs", "1",
                                                "--out", out.string(), "--report", report.string(),
                                                clip.string()};
    const RunResult run = RunProgram(folder.Batch(), arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadJson(folder.Folder("reader") / "held.json"), nlohmann::json({{"old", true}}));

    const nlohmann::json json = ReadJson(report);
    ASSERT_TRUE(json.contains("context")) << json;
    EXPECT_EQ(json.begin().key(), "context");
    const nlohmann::json& context = json["context"];
    EXPECT_EQ(context["schema"], 1);
    EXPECT_EQ(context["program"], "kestrava-batch");
    const RunResult version = RunProgram(folder.Batch(), {"--version"});
    // The version in the report must be the one --version prints, which is "kestrava-batch", a
    // space, the version and a newline.
    EXPECT_EQ("kestrava-batch " + context["version"].get<std::string>() + "\n", version.out);
    // The buffer is zeroed and gethostname may fill at most 255 bytes, so the last byte stays zero
    // and the name ends even if cut off.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(context["host"], host);
    std::vector<std::string> argv = {folder.Batch().string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The recorded arguments start with the program's own path, like argv.
    EXPECT_EQ(context["arguments"], argv);
    EXPECT_FALSE(context.contains("arguments_base64")) << "every argument is UTF-8";
    // Each stamp has the example's 25 characters: ten for the date, the T at index 10, eight for
    // the time and six for the offset.
    for (const char* key : {"started", "ended"}) {
        const std::string stamp = context[key];
        EXPECT_EQ(stamp.size(), std::string("2024-05-01T14:03:22+02:00").size()) << stamp;
        EXPECT_EQ(stamp[10], 'T') << stamp;
    }
    // Comparing as text gives time order for stamps of one length and one offset.
    EXPECT_LE(context["started"].get<std::string>(), context["ended"].get<std::string>());
    const nlohmann::json& settings = context["settings"];
    EXPECT_EQ(settings["out"], out.string());
    EXPECT_EQ(settings["jobs"], 1);
    EXPECT_EQ(settings["type"], "mp3") << settings;
    // rfind at position 0 tests that the value starts with "1", for example "1 channel, Mono".
    EXPECT_EQ(settings["options"]["channels"].get<std::string>().rfind("1", 0), 0u) << settings;
    // Nothing but the output and the report is left in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"clip.mp3", "report.json"}));
}

// Without --jobs: a row per processor, but one row at a time for the newer video types, whose
// encoders use every processor.
TEST_F(BatchRun, WithoutJobsARowPerProcessorAndOneAtATimeForTheNewerVideoTypes) {
    const fs::path clip = CopyClip(Clip("clip.mp4"), folder.Folder("in") / "clip.mp4");
    struct Case {
        const char* type;
        int jobs;
    };
    // The mp3 run must use one row per available processor; h264 must use one row at a time.
    const Case cases[] = {{"mp3", ProcessorsAvailable()}, {"h264", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const fs::path out = folder.Folder(std::string("out-") + c.type);
        const fs::path report = out / "report.json";
        // The one-second segment keeps both conversions short.
        const RunResult run = RunProgram(folder.Batch(), {"--type", c.type, "--start", "00:00:00", "--end", "00:00:01",
                                                          "--out", out.string(), "--report", report.string(),
                                                          clip.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The chosen job count is read back from the report's settings, since no --jobs was given.
        EXPECT_EQ(ReadJson(report)["context"]["settings"]["jobs"], c.jobs);
    }
}

TEST_F(BatchRun, AReportIsNeverLeftEmptyByACommandThatEndsEarly) {
    const fs::path clip = CopyClip(Clip("clip.mp4"), folder.Folder("in") / "clip.mp4");
    const fs::path report = folder.Folder("reports") / "report.json";
    // Not even root may make a folder in /proc: refused after the report was found writable.
    const RunResult run = RunProgram(folder.Batch(), {"--out", "/proc/kestrava", "--report",
                                                      report.string(), clip.string()});
    // Exit status 2 marks a batch that could not start. The row failures above give 1.
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("cannot be made"), std::string::npos) << run.err;
    // The early stop leaves no report and no temporary file in the reports folder.
    EXPECT_TRUE(fs::is_empty(folder.Folder("reports")));
}

// A source shorter than a second is listed and converted as the window converts it; what the
// encoder says it filled in is the row's note; a source that lost more than a tenth of its sound
// fails its row, whose output stays for the user to judge.
TEST_F(BatchRun, ShortSourcesConvertAndWhatTheSourceLostIsTold) {
    const fs::path in = folder.Folder("in");
    const auto make = [&](const std::string& arguments, const fs::path& path) {
        ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y " + arguments + " '" + path.string() + "'").c_str()), 0);
    };
    // Three seconds of 160x120 video and a sine tone, encoded as mpeg4 and 64k AAC. Both damaged
    // sources are built on this.
    const std::string av = "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi -i sine=duration=3 "
                           "-c:v mpeg4 -c:a aac -b:a 64k ";
    const fs::path half = in / "half.mp4";
    // Half a second of video and sound, shorter than a second.
    make("-f lavfi -i testsrc=size=160x120:rate=25:duration=0.5 -f lavfi -i sine=duration=0.5 -c:v mpeg4 -c:a aac",
         half);
    const fs::path few = in / "few lost.mkv";
    // The filter drops a packet when (n+1) mod 40 is 0: packets 39, 79 and so on, one in forty.
    // That is 2.5% of the sound, under the tenth that fails a row.
    make(av + "-bsf:a \"noise=drop='not(mod(n+1,40))'\"", few);
    const fs::path many = in / "many lost.mkv";
    // The filter drops a packet when n mod 5 is 0: packets 0, 5, 10 and so on. That is one in
    // five, 20% of the sound, over the tenth.
    make(av + "-bsf:a \"noise=drop='not(mod(n,5))'\"", many);
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
    const RunResult run = RunProgram(folder.Batch(), {"--type", "mp4", "--out", out.string(), "--report",
                                                      report.string(), half.string(), few.string(), many.string()});
    // Only the source that lost too much sound fails, and that one failure makes the status 1.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const nlohmann::json json = ReadJson(report);
    ASSERT_EQ(json["rows"].size(), 3u) << run.err;
    const nlohmann::json& short_ = json["rows"][0];
    EXPECT_EQ(short_["result"], "converted") << short_["reason"];
    EXPECT_EQ(short_["check"], "passed");
    // The half-second source keeps its length within a tenth of a second; it is not padded to a
    // second.
    EXPECT_NEAR(ProbeSeconds(out / "half.mp4"), 0.5, 0.1);

    const nlohmann::json& fewRow = json["rows"][1];
    EXPECT_EQ(fewRow["result"], "converted") << fewRow["reason"];
    EXPECT_NE(fewRow["note"].get<std::string>().find("gaps in the audio filled with"), std::string::npos)
        << fewRow["note"];
    // The progress line uses the output name, which keeps the source's space.
    EXPECT_NE(run.err.find("done  few lost.mp4  "), std::string::npos) << run.err;
    // The note is repeated in parentheses on the progress line.
    EXPECT_NE(run.err.find("(" + fewRow["note"].get<std::string>() + ")"), std::string::npos) << run.err;

    const nlohmann::json& manyRow = json["rows"][2];
    EXPECT_EQ(manyRow["result"], "failed");
    EXPECT_EQ(manyRow["reason"].get<std::string>().rfind("the source's audio is missing ", 0), 0u)
        << manyRow["reason"];
    // The failed row's output is still in the folder.
    EXPECT_TRUE(fs::exists(out / "many lost.mp4"));
    const std::vector<std::string> log = folder.LogMessages();
    // A failed row can carry a note too, and both the note and the failure reason are logged with
    // the source's full path.
    EXPECT_TRUE(Contains(log, "Convert note: " + many.string() + " -> " + manyRow["note"].get<std::string>()));
    EXPECT_TRUE(Contains(log, "Convert failure: " + many.string() + " -> " + manyRow["reason"].get<std::string>()));
}

// Raw AAC joined from a part at 48 kHz and one at 22.05 kHz (as a broadcast recording changes
// its rate): the whole-file row converts all of it, and the check holds it to all of it.
TEST_F(BatchRun, AWholeRawAacFileWhoseRateChangesConvertsWhole) {
    // A one-second 48 kHz noise part at 192k and a three-second 22.05 kHz sine part at 24k, both
    // raw AAC.
    const fs::path parts[] = {
        media_cache::Ffmpeg("-f lavfi -i anoisesrc=r=48000:d=1:a=0.8 -c:a aac -b:a 192k", ".aac"),
        media_cache::Ffmpeg("-f lavfi -i sine=r=22050:d=3 -c:a aac -b:a 24k", ".aac")};
    const fs::path joined = folder.Folder("in") / "joined.aac";
    // The two raw AAC byte streams are written end to end in binary mode, so the joined file
    // changes rate partway through.
    std::ofstream(joined, std::ios::binary) << ReadText(parts[0]) << ReadText(parts[1]);
    // Each part alone keeps one rate, which is measured right.
    AvMediaProbe probe;
    // Each part is measured alone, at its one rate, and the sum is about four seconds. That sum is
    // what the whole-file row must convert.
    const double seconds =
        (probe.GetMediaMilliseconds(parts[0].string()) + probe.GetMediaMilliseconds(parts[1].string())) / 1000.0;
    ASSERT_GT(seconds, 3.9);
    const fs::path out = folder.Folder("out");
    const fs::path report = out / "report.json";
    const RunResult run = RunProgram(folder.Batch(), {"--type", "m4a", "--out", out.string(), "--report",
                                                      report.string(), joined.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json json = ReadJson(report);
    ASSERT_EQ(json["rows"].size(), 1u) << run.err;
    EXPECT_EQ(json["rows"][0]["check"], "passed") << json["rows"][0]["reason"];
    // Within a tenth of a second of the parts' sum: both the second part's three seconds and the
    // first part's one second are converted.
    EXPECT_NEAR(ProbeSeconds(out / "joined.m4a"), seconds, 0.1);
}

// The Slurm periods a user may set through the environment: a whole number within the bounds,
// else the default, so that a typo never makes the batch hammer the controller or give up at once.
TEST(BatchRunSlurmPeriods, AreTakenFromTheEnvironmentWithinTheirBoundsElseTheDefault) {
    // The user's own value is kept so the test can restore it afterwards.
    const char* before = std::getenv("KESTRAVA_SLURM_POLL_MS");
    const std::string kept = before ? before : "";
    const struct {
        const char* text;
        int poll;
    } cases[] = {{"200", 200},   {"100", 100},  {"60000", 60000}, {"99", 1000}, {"60001", 1000},
                 {"0", 1000},    {"-5", 1000},  {"250ms", 1000},  {"", 1000},   {"1e3", 1000}};
    for (const auto& c : cases) {
        ::setenv("KESTRAVA_SLURM_POLL_MS", c.text, 1);
        EXPECT_EQ(SlurmPollMilliseconds(), c.poll) << '"' << c.text << '"';
    }
    ::unsetenv("KESTRAVA_SLURM_POLL_MS");
    // An unset variable gives the default of 1000.
    EXPECT_EQ(SlurmPollMilliseconds(), 1000);
    // The saved value is put back only if one was set, so an unset variable stays unset.
    if (before) ::setenv("KESTRAVA_SLURM_POLL_MS", kept.c_str(), 1);

    ::setenv("KESTRAVA_SLURM_PATIENCE", "0", 1);
    // Zero is an accepted patience.
    EXPECT_EQ(SlurmPatienceSeconds(), 0);
    ::setenv("KESTRAVA_SLURM_PATIENCE", "ten", 1);
    // Text that is not a number gives the default of 600 seconds.
    EXPECT_EQ(SlurmPatienceSeconds(), 600);
    ::unsetenv("KESTRAVA_SLURM_PATIENCE");
}

}  // namespace
